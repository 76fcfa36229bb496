/*
 * Holds the one panel under test and looks up its controls by object name, so show() must come
 * before a lookup.
 */
#include "panelfixture.h"

#include <QTest>

Panel *PanelFixture::show()
{
    // An earlier panel still held is destroyed only after the new one is constructed.
    m_panel = std::make_unique<Panel>();
    m_panel->show();
    return QTest::qWaitForWindowExposed(m_panel.get()) ? m_panel.get() : nullptr;
}

void PanelFixture::close()
{
    m_panel.reset();
}

template<class T>
T *PanelFixture::control(const QString &name) const
{
    T *found = m_panel->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    // A wrong name or type aborts the test program, so callers need no null check.
    if (!found)
        qFatal("the panel has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

GifAnimation *PanelFixture::laughAnimation() const
{
    return control<GifAnimation>(QStringLiteral("laughAnimation"));
}

ShadowLabel *PanelFixture::creditLabel() const
{
    return control<ShadowLabel>(QStringLiteral("creditLabel"));
}

PictureButton *PanelFixture::faceButton(int n) const
{
    return control<PictureButton>(QStringLiteral("faceButton%1").arg(n));
}

PictureButton *PanelFixture::exitButton() const
{
    return control<PictureButton>(QStringLiteral("exitButton"));
}
