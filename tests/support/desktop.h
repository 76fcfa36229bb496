#pragma once

#include "panelform.h"
#include "panelprocess.h"
#include "xconnection.h"
#include "xsession.h"

#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QRgb>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The screen the panel is tested on: a private X session, the tests' own
// connection to it, and the program under test (named by the environment
// variable GLIMO_PROGRAM).
class Desktop
{
public:
    static constexpr QRect PanelRect = PanelForm::Rect;
    static constexpr QRgb PanelColour = PanelForm::Colour;
    // In panel coordinates; the sixth is the exit button.
    static constexpr const QRect (&Buttons)[6] = PanelForm::Buttons;

    bool start(QString *error);

    XSession &session() { return m_session; }
    XConnection &x() { return *m_x; }
    QString program() const { return m_program; }

    // Environment for the program: this display, the xcb platform and any
    // extra variables set with addEnvironment().
    QProcessEnvironment programEnvironment() const;
    void addEnvironment(const QProcessEnvironment &environment);

    // Starts the program (or a copy of it under another name) and waits
    // for its window; null with *error set if it does not show up.
    std::unique_ptr<PanelProcess> launch(QString *error, const QString &program = QString());
    // The same with these settings of the environment: "NAME=value" sets a variable, a bare
    // "NAME" removes it.
    std::unique_ptr<PanelProcess> launchWith(const QStringList &settings, QString *error);

    // The text density Qt reads on X11: the Xft.dpi resource, none at 96.
    bool setTextDensity(int dpi);

    // Pointer actions in screen coordinates.
    bool movePointer(QPoint position);
    bool click(QPoint position);
    static QPoint onScreen(QPoint panelPoint) { return PanelRect.topLeft() + panelPoint; }

    // The panel as shown now.
    QImage grabPanel() { return m_x->grab(PanelRect); }

private:
    XSession m_session;
    std::unique_ptr<XConnection> m_x;
    QString m_program;
    QProcessEnvironment m_extraEnvironment;
    QTemporaryDir m_resources;
};
