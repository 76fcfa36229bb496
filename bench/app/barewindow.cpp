// The reference for the panel's start-up and memory: a bare frameless, always-on-top
// 138 x 97 window in the panel's colour at the panel's place. With the argument "text" it
// also draws one italic line of text, to show what drawing any text costs on its own.
#include <QApplication>
#include <QPainter>
#include <QWidget>

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool withText)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_withText(withText)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_withText)
            return;
        QPainter painter(this);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        font.setItalic(true);
        painter.setFont(font);
        painter.drawText(23, 88, QStringLiteral("by Brocadelli - 2001"));
    }

private:
    bool m_withText;
};

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    BareWindow window(argc > 1 && qstrcmp(argv[1], "text") == 0);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(98, 176, 255));
    window.setPalette(palette);
    window.setFixedSize(138, 97);
    window.move(573, 31);
    window.show();
    return app.exec();
}
