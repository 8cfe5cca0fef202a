#include "UI/ThemedPalette.h"

#include "UI/Appearance.h"

#include <QWidget>

#include <map>
#include <tuple>
#include <utility>

namespace quorvel::ui {

namespace {

bool isTextRole(QPalette::ColorRole role)
{
    return role == QPalette::WindowText || role == QPalette::Text || role == QPalette::ButtonText || role == QPalette::PlaceholderText
           || role == QPalette::BrightText || role == QPalette::HighlightedText || role == QPalette::ToolTipText || role == QPalette::Link;
}

// The colours one widget keeps, applied again at each switch; a child of the widget, gone with it.
class ThemedColors final : public QObject {
public:
    explicit ThemedColors(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("ThemedColors"));
        connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, this, &ThemedColors::apply);
    }

    static ThemedColors *of(QWidget *widget)
    {
        // By name: the keeper is no class of its own to Qt's casts.
        if (auto *kept = widget->findChild<QObject *>(QStringLiteral("ThemedColors"), Qt::FindDirectChildrenOnly))
            return static_cast<ThemedColors *>(kept);
        return new ThemedColors(widget);
    }

    void set(QPalette::ColorGroup group, QPalette::ColorRole role, const ThemedColor &color)
    {
        m_colors.insert_or_assign({group != QPalette::All, group, role}, isTextRole(role) ? color.forWords() : color);
    }

    void apply()
    {
        // Every group first, then the single groups over it.
        QPalette p = m_widget->palette();
        for (const auto &[key, color] : m_colors)
            p.setColor(std::get<1>(key), std::get<2>(key), color.current());
        m_widget->setPalette(p);
    }

private:
    QWidget *m_widget;
    std::map<std::tuple<bool, QPalette::ColorGroup, QPalette::ColorRole>, ThemedColor> m_colors;
};

} // namespace

void setThemedColor(QWidget *widget, QPalette::ColorRole role, ThemedColor color)
{
    setThemedColor(widget, QPalette::All, role, std::move(color));
}

void setThemedColor(QWidget *widget, QPalette::ColorGroup group, QPalette::ColorRole role, ThemedColor color)
{
    ThemedColors *kept = ThemedColors::of(widget);
    kept->set(group, role, color);
    kept->apply();
}

void setThemedColors(QWidget *widget, std::initializer_list<std::pair<QPalette::ColorRole, ThemedColor>> colors)
{
    ThemedColors *kept = ThemedColors::of(widget);
    for (const auto &[role, color] : colors)
        kept->set(QPalette::All, role, color);
    kept->apply();
}

} // namespace quorvel::ui
