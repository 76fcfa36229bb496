/*
 * Answers the two tool-tip timing hints with its own constants and leaves every other hint to the
 * proxied style.
 */
#include "hintstyle.h"

int HintStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return ShowDelay;
    case SH_ToolTip_FallAsleepDelay:
        return SwitchDelay;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
