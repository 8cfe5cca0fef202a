#include "UI/ThemedPalette.h"

#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <map>
#include <optional>
#include <tuple>
#include <vector>
#include <utility>

namespace quorvel::ui {

namespace {

// A colour as a style sheet writes it.
QString styleSheetColor(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF(), 0, 'f', 3);
}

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

    static ThemedColors *find(const QWidget *widget)
    {
        if (auto *kept = widget->findChild<QObject *>(QStringLiteral("ThemedColors"), Qt::FindDirectChildrenOnly))
            return static_cast<ThemedColors *>(kept);
        return nullptr;
    }

    static ThemedColors *of(QWidget *widget)
    {
        // By name: the keeper is no class of its own to Qt's casts.
        if (ThemedColors *kept = find(widget))
            return kept;
        return new ThemedColors(widget);
    }

    void set(QPalette::ColorGroup group, QPalette::ColorRole role, const ThemedColor &color)
    {
        m_colors.insert_or_assign({group != QPalette::All, group, role}, isTextRole(role) ? color.forWords() : color);
        keepRole(role);
    }

    void setSheet(const QString &sheet, std::vector<ThemedColor> colors)
    {
        m_sheet = sheet;
        m_sheetColors = std::move(colors);
        m_hasSheet = true;
    }

    void setText(std::function<QString()> make) { m_text = std::move(make); }

    std::optional<QColor> named(QPalette::ColorGroup group, QPalette::ColorRole role) const
    {
        if (auto it = m_colors.find({true, group, role}); it != m_colors.end())
            return it->second.current();
        if (auto it = m_colors.find({false, QPalette::All, role}); it != m_colors.end())
            return it->second.current();
        return std::nullopt;
    }

    void apply()
    {
        if (m_text) {
            auto *label = static_cast<QLabel *>(m_widget);
            const QString text = m_text();
            if (label->text() != text)
                label->setText(text);
        }
        if (m_hasSheet) {
            QString sheet = m_sheet;
            for (const ThemedColor &c : m_sheetColors)
                sheet = sheet.arg(styleSheetColor(c.current()));
            if (m_widget->styleSheet() != sheet)
                m_widget->setStyleSheet(sheet);
        }
        if (m_colors.empty())
            return;
        // Every group first, then the single groups over it.
        QPalette p = m_widget->palette();
        for (const auto &[key, color] : m_colors)
            p.setColor(std::get<1>(key), std::get<2>(key), color.current());
        m_widget->setPalette(p);
    }

private:
    // A widget without roles of its own paints in those its place implies: inside a button its
    // ground is the Button role and its words ButtonText, in a list's row Base and Text, so the
    // colours named for Window and WindowText would not show there. Made its own, the role holds
    // wherever the widget is placed, now or later. A button draws in its own roles, and keeps them.
    // Once each: a role set tells the widget its palette changed, and a view that names its
    // colours again then must not set it anew.
    void keepRole(QPalette::ColorRole role)
    {
        if (qobject_cast<QAbstractButton *>(m_widget))
            return;
        if (role == QPalette::WindowText && !m_keepsForeground) {
            m_keepsForeground = true;
            m_widget->setForegroundRole(QPalette::WindowText);
        } else if (role == QPalette::Window && !m_keepsBackground) {
            m_keepsBackground = true;
            m_widget->setBackgroundRole(QPalette::Window);
        }
    }

    bool m_keepsForeground = false;
    bool m_keepsBackground = false;

    QWidget *m_widget;
    std::map<std::tuple<bool, QPalette::ColorGroup, QPalette::ColorRole>, ThemedColor> m_colors;
    QString m_sheet;
    std::vector<ThemedColor> m_sheetColors;
    bool m_hasSheet = false;
    std::function<QString()> m_text;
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

std::optional<QColor> namedColor(const QWidget *widget, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    if (const ThemedColors *kept = ThemedColors::find(widget))
        return kept->named(group, role);
    return std::nullopt;
}

void setThemedStyleSheet(QWidget *widget, const QString &sheet, std::initializer_list<ThemedColor> colors)
{
    ThemedColors *kept = ThemedColors::of(widget);
    kept->setSheet(sheet, std::vector<ThemedColor>(colors));
    kept->apply();
}

void setThemedRichText(QLabel *label, std::function<QString()> make)
{
    ThemedColors *kept = ThemedColors::of(label);
    kept->setText(std::move(make));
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
