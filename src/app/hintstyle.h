#pragma once

#include <QProxyStyle>

// The desktop's style with the panel's hint timing.
class HintStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int ShowDelay = 500;
    static constexpr int SwitchDelay = 0;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
