#pragma once

#include "ui_tform1.h"

#include <QWidget>

// The panel: the program's only window, holding the nine controls described in tform1.ui.
class TForm1 : public QWidget, public Ui::TForm1
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    static constexpr int DesignDpi = 96;
    static constexpr int DesignTextHeight = 13;

    explicit TForm1(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    int fontHeight() const;
    void setFontHeight(int height);

    // Rescales the layout for a display whose text height is h pixels instead of 13.
    void scaleToTextHeight(int h);

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void adaptToDisplay();
    void keepLabelInsideFrame();
};

extern TForm1 *Form1;
