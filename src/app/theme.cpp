#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct StartupLook
{
    QString styleName;
    QPalette palette;
};

// Taken before the first change of style or palette, so the light look can return to it.
const StartupLook &Startup()
{
    static const StartupLook look { QApplication::style()->name(), QApplication::palette() };
    return look;
}

QPalette SlatePalette()
{
    const QColor window(0x2b, 0x30, 0x38);
    const QColor base(0x23, 0x27, 0x2e);
    const QColor alternateBase(0x2f, 0x34, 0x3d);
    const QColor button(0x35, 0x3b, 0x45);
    const QColor text(0xe6, 0xe9, 0xee);
    const QColor disabledText(0x7d, 0x85, 0x91);
    const QColor highlight(0x3d, 0x78, 0xb8);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternateBase);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0xa1));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    // Fusion draws its bevels and frames from these.
    p.setColor(QPalette::Light, QColor(0x4b, 0x53, 0x60));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x47, 0x53));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2e, 0x35));
    p.setColor(QPalette::Dark, QColor(0x1c, 0x1f, 0x24));
    p.setColor(QPalette::Shadow, QColor(0x12, 0x14, 0x17));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7c, 0xb6, 0xf2));
    p.setColor(QPalette::LinkVisited, QColor(0xb3, 0x9d, 0xdb));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x41, 0x4d));
    p.setColor(QPalette::ToolTipText, text);

    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x36, 0x5a, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x27, 0x2b, 0x32));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x30, 0x35, 0x3e));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x51, 0x5c));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(0xa0, 0xa6, 0xb0));
    p.setColor(QPalette::Disabled, QPalette::Light, QColor(0x35, 0x3b, 0x45));
    return p;
}

// Fusion, and some desktop styles, open a combo box's list over the box and as long as the screen,
// whatever its row limit: in both looks the list opens below the box with at most maxVisibleItems() rows.
class ListBelowStyle : public QProxyStyle
{
public:
    explicit ListBelowStyle(QStyle *base)
        : QProxyStyle(base)
    { }

    int styleHint(
        StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Fusion outlines check boxes, radio buttons and edit fields in the window colour made darker, which
// nearly vanishes on a dark window. These few get an outline a step lighter than the window instead.
class SlateStyle final : public ListBelowStyle
{
public:
    SlateStyle()
        : ListBelowStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    { }

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
                QStyleOptionButton outlined(*button);
                outlined.palette.setColor(QPalette::Window, OutlineSource);
                QProxyStyle::drawPrimitive(element, &outlined, painter, widget);
                return;
            }
            break;
        case PE_FrameLineEdit:
            if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
                QStyleOptionFrame outlined(*frame);
                outlined.palette.setColor(QPalette::Window, OutlineSource);
                QProxyStyle::drawPrimitive(element, &outlined, painter, widget);
                return;
            }
            break;
        default:
            break;
        }
        ListBelowStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // Fusion draws these outlines in this colour made 40 % darker: #555d6b.
    static constexpr QColor OutlineSource { 0x77, 0x82, 0x96 };
};

} // namespace

void ApplyDarkLook(QApplication &app)
{
    Startup();
    app.setStyle(new SlateStyle);
    app.setPalette(SlatePalette());
}

void ApplyLightLook(QApplication &app)
{
    const StartupLook &startup = Startup();
    const auto *current = dynamic_cast<const ListBelowStyle *>(app.style());
    if (!current || dynamic_cast<const SlateStyle *>(current)) {
        // A start-up style that can't be made again by name still must not leave the dark outlines behind.
        QStyle *style = QStyleFactory::create(startup.styleName);
        app.setStyle(new ListBelowStyle(style ? style : QStyleFactory::create(QStringLiteral("Fusion"))));
    }
    app.setPalette(startup.palette);
}

ChartLook ChartLookFor(bool dark)
{
    const QColor lime(0, 255, 0);
    if (dark)
        return { true, Qt::white, Qt::white, lime };
    return { false, Qt::black, Qt::black, lime };
}

ChartGradient PriceChartGradient()
{
    return { QColor(50, 50, 50), QColor(30, 30, 30), Qt::black };
}

ChartGradient MarketCapChartGradient()
{
    return { QColor(50, 50, 50), QColor(), QColor(50, 50, 50) };
}

QColor ReadableGreyedText(const QPalette &palette)
{
    constexpr double Wanted = 3.0;
    const QColor window = palette.color(QPalette::Window);
    const QColor greyed = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    if (ContrastRatio(greyed, window) >= Wanted || ContrastRatio(text, window) < Wanted)
        return greyed;
    // The least step towards the normal text colour that reaches the contrast, found by halving.
    double low = 0, high = 1;
    for (int i = 0; i < 20; ++i) {
        const double t = (low + high) / 2;
        (ContrastRatio(MixColours(greyed, text, t), window) >= Wanted ? high : low) = t;
    }
    // Rounded to 8-bit channels, as it is drawn, the colour must still reach it.
    for (double t = high;; t = std::min(1.0, t + 0.01)) {
        const QColor chosen(MixColours(greyed, text, t).rgb());
        if (ContrastRatio(chosen, window) >= Wanted || t >= 1)
            return chosen;
    }
}

ChartStyle ChartStyleFor(bool dark, const QPalette &palette)
{
    // The gradients' colours are the same in both looks; only whether they show changes.
    return { dark, ChartLookFor(dark), PriceChartGradient(), MarketCapChartGradient(), ReadableGreyedText(palette) };
}
