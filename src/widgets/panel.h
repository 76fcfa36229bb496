#pragma once

#include "ui_panel.h"

#include <QWidget>

class SoundPlayer;

// The program's only window, holding the nine controls described in panel.ui. The five face
// buttons play their clips on the given player, which must outlive the panel; the exit button
// closes the panel.
class Panel : public QWidget, public Ui::Panel
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    static constexpr int DesignDpi = 96;
    static constexpr int DesignTextHeight = 13;

    explicit Panel(SoundPlayer &player, QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    int fontHeight() const;
    void setFontHeight(int height);

    // Rescales the layout for a display whose text height is h pixels instead of 13.
    void scaleToTextHeight(int h);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void adaptToDisplay();
    void keepLabelInsideFrame();
};
