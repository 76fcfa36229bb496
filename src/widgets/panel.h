#pragma once

#include "laughs.h"

#include <QWidget>

#include <array>
#include <memory>

class PictureButton;

namespace Ui {
class Panel;
}

// The program's only window, holding the controls described in panel.ui: a face button asks
// for its laugh (face n, laugh n, counted from 1), the exit button closes the panel, and
// closing it ends the program.
class Panel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize)

public:
    static constexpr int DesignDpi = 96;
    static constexpr int DesignTextHeight = 13;

    explicit Panel(QWidget *parent = nullptr);
    ~Panel() override;

    QColor color() const;
    void setColor(const QColor &color);
    int fontPixelSize() const;
    void setFontPixelSize(int pixels);

    // Rescales the layout for a display whose text height is h pixels instead of 13.
    void scaleToTextHeight(int h);

signals:
    void clipRequested(int clip);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<PictureButton *, Laughs::Count> faces() const;
    void nameFaces();
    void adaptToDisplay();
    void keepLabelInsideFrame();

    std::unique_ptr<Ui::Panel> ui;
};
