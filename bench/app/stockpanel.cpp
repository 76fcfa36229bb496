// The second reference for the panel's start-up and memory: the same picture built from stock
// Qt parts, as one would without writing any widget of one's own. Six QToolButtons with the
// panel's pictures, the animation as a QMovie on a QLabel, a QLabel for the credit line on a
// raised QFrame, and one QSoundEffect per clip.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QSoundEffect>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <memory>

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);

    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(98, 176, 255));
    panel.setPalette(palette);
    panel.setFixedSize(138, 97);
    panel.move(573, 31);

    QFrame frame(&panel);
    frame.setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame.setLineWidth(2);
    frame.setGeometry(0, 0, 138, 97);

    QLabel animation(&panel);
    animation.setGeometry(4, 18, 100, 61);
    animation.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QMovie movie(QStringLiteral(":/animation/laugh.gif"));
    animation.setMovie(&movie);
    movie.start();

    QLabel credit(QStringLiteral("by Brocadelli - 2001"), &panel);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setItalic(true);
    credit.setFont(font);
    credit.setStyleSheet(QStringLiteral("color: blue"));
    credit.setGeometry(22, 78, 99, 13);

    std::array<std::unique_ptr<QSoundEffect>, 5> sounds;
    for (int n = 1; n <= 5; ++n) {
        auto &sound = sounds[size_t(n - 1)];
        sound = std::make_unique<QSoundEffect>();
        sound->setSource(QUrl(QStringLiteral("qrc:/clips/%1.wav").arg(n)));
        auto *button = new QToolButton(&panel);
        button->setGeometry(6 + 26 * (n - 1), 6, 23, 22);
        button->setIcon(QIcon(QStringLiteral(":/pictures/face%1.bmp").arg(n)));
        QObject::connect(button, &QToolButton::clicked, [&sounds, n] {
            for (auto &other : sounds)
                other->stop();
            sounds[size_t(n - 1)]->play();
        });
    }
    auto *exit = new QToolButton(&panel);
    exit->setGeometry(110, 38, 23, 22);
    exit->setIcon(QPixmap(QStringLiteral(":/pictures/exit.bmp")).copy(0, 0, 16, 16));
    exit->setToolTip(QStringLiteral("Esci"));
    QObject::connect(exit, &QToolButton::clicked, &panel, &QWidget::close);

    panel.show();
    return app.exec();
}
