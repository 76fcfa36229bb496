#pragma once

#include "gifanimation.h"
#include "panel.h"
#include "picturebutton.h"
#include "shadowlabel.h"

#include <memory>

// The panel of a widget test, and its controls found by their names.
class PanelFixture
{
public:
    // A new panel, shown; null if it was not exposed in time.
    Panel *show();
    void close();

    Panel *panel() const { return m_panel.get(); }
    GifAnimation *laughAnimation() const;
    ShadowLabel *creditLabel() const;
    // Face n, counted from 1 as the laughs are.
    PictureButton *faceButton(int n) const;
    PictureButton *exitButton() const;

private:
    template<class T>
    T *control(const QString &name) const;

    std::unique_ptr<Panel> m_panel;
};
