#pragma once

// The pane of one browser tab: a header row (back and forward, the address bar, the tool
// controls) over the tab's page, or over the empty page while the tab has neither an address
// nor a load under way. It records the page's addresses and titles in the tab's stored state
// and the history, claims the keyboard for the browser on any click, covers the page with the
// agent shield while a session drives the tab, and runs design mode's pick on its page.

#include "Features/Browser/Model/BrowserSuggestions.h"
#include "Features/Browser/Views/AgentBrowserShield.h"
#include "Features/Browser/Views/BrowserContext.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/OnePlaceWebView.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>

class QFocusEvent;
class QLabel;

namespace quorvel {


// A 28-point icon button of the header row: secondary ink, faint when disabled; gold on the
// gold wash while checked.
class HeaderIconButton : public QAbstractButton {
    Q_OBJECT
public:
    HeaderIconButton(int icon, QWidget *parent = nullptr, QSize size = QSize(28, 28));
    void setIcon(int icon);
    int icon() const { return m_icon; }
    // The ink the face is drawn in now.
    QColor ink() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_icon;
};

class BrowserNavButtons : public QWidget {
    Q_OBJECT
public:
    BrowserNavButtons(BrowserContext *context, BrowserPage *page, QWidget *parent = nullptr);
    HeaderIconButton *back() const { return m_back; }
    HeaderIconButton *forward() const { return m_forward; }
    void refresh();

private:
    QPointer<BrowserContext> m_context;
    QPointer<BrowserPage> m_page;
    HeaderIconButton *m_back;
    HeaderIconButton *m_forward;
};

class AddressGlobe : public QWidget {
    Q_OBJECT
public:
    AddressGlobe(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent = nullptr);
    bool hovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void start();
    QPointer<BrowserContext> m_context;
    QPointer<BrowserPage> m_page;
    QString m_group;
    ToolTab m_tab;
    bool m_hovering = false;
    std::optional<QPoint> m_pressed;
};

class BrowserSuggestionList : public QWidget {
    Q_OBJECT
public:
    BrowserSuggestionList(BrowserContext *context, QWidget *parent = nullptr);
    void show(const std::vector<BrowserSuggestions::Section> &sections, const std::optional<QString> &highlighted);
    // The rows as laid out, for the keyboard's highlight and for tests.
    struct Row {
        BrowserSuggestions::Suggestion suggestion;
        QRect rect;
    };
    const std::vector<Row> &rows() const { return m_rows; }
    // The title a row shows at its width: an address keeps its host and port.
    QString shownTitle(const Row &row) const;
    // The right-click menu's item of a history row.
    void removeFromHistory(const BrowserSuggestions::Suggestion &suggestion);

signals:
    // A row was clicked.
    void chosen(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    QPointer<BrowserContext> m_context;
    std::vector<BrowserSuggestions::Section> m_sections;
    std::optional<QString> m_highlighted;
    std::vector<Row> m_rows;
    std::vector<int> m_hairlines;
};

class BrowserAddressBar : public QWidget {
    Q_OBJECT
public:
    BrowserAddressBar(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    HeaderIconButton *reload() const { return m_reload; }
    AddressGlobe *globe() const { return m_globe; }
    BrowserSuggestionList *list() const { return m_list; }
    const std::optional<QString> &highlighted() const { return m_highlighted; }
    bool folded() const { return m_folded; }
    bool edited() const { return m_edited; }
    bool isListShown() const;
    // A layer of the window lies over the pane.
    bool isCovered() const;
    std::vector<BrowserSuggestions::Section> sections() const;
    // The list lies over the page below the bar, in the pane.
    void placeList();
    void takeFocusRequest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;

private:
    bool isOwnMenu(const QFocusEvent *event) const;
    void commit();
    bool moveHighlight(int step);
    void focusChanged(bool focused);
    void textEdited();
    void pageAddressChanged();
    void refreshList();
    void go(const QUrl &url);
    QString shownAddress() const;
    // Sets the field to the page's address, its start in view.
    void showAddress();

    QPointer<BrowserContext> m_context;
    QPointer<BrowserPage> m_page;
    QString m_group;
    ToolTab m_tab;
    AddressGlobe *m_globe;
    QLineEdit *m_field;
    HeaderIconButton *m_reload;
    BrowserSuggestionList *m_list;
    bool m_focused = false;
    std::optional<QString> m_highlighted;
    bool m_folded = false;
    bool m_edited = false;
    bool m_settingText = false;
};

class ToolControls : public QWidget {
    Q_OBJECT
public:
    ToolControls(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent = nullptr);
    HeaderIconButton *schemeButton() const { return m_scheme; }
    HeaderIconButton *inspectButton() const { return m_inspect; }
    QMenu *moreMenu() const { return m_menu; }
    QAbstractButton *moreButton() const { return m_more; }
    void refresh();

private:
    QPointer<BrowserContext> m_context;
    QPointer<BrowserPage> m_page;
    QString m_group;
    ToolTab m_tab;
    HeaderIconButton *m_scheme;
    HeaderIconButton *m_inspect;
    QAbstractButton *m_more;
    QMenu *m_menu;
};

class BrowserEmpty : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    static QString line1() { return QStringLiteral("Type an address above"); }
    static QString line2() { return QStringLiteral("A port like 3000 opens localhost."); }

protected:
    void paintEvent(QPaintEvent *) override;
};

class BrowserPane : public QWidget {
    Q_OBJECT
public:
    BrowserPane(BrowserContext *context, QString group, ToolTab tab, QWidget *parent = nullptr);
    ~BrowserPane() override;

    const QString &group() const { return m_group; }
    const ToolTab &tab() const { return m_tab; }
    BrowserPage *page() const { return m_page; }
    BrowserNavButtons *navButtons() const { return m_nav; }
    BrowserAddressBar *addressBar() const { return m_bar; }
    ToolControls *toolControls() const { return m_controls; }
    BrowserEmpty *empty() const { return m_empty; }
    OnePlaceWebView *webView() const { return m_web; }
    AgentBrowserShield *shield() const { return m_shield; }
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void layoutContent();
    void addressChanged(const QUrl &url);
    void runDesignPick();
    bool isInsidePage(QObject *object) const;

    QPointer<BrowserContext> m_context;
    QString m_group;
    ToolTab m_tab;
    QPointer<BrowserPage> m_page;
    QWidget *m_header;
    BrowserNavButtons *m_nav;
    BrowserAddressBar *m_bar;
    ToolControls *m_controls;
    BrowserEmpty *m_empty;
    QPointer<OnePlaceWebView> m_web;
    QLabel *m_windowRefusal = nullptr;
    QPointer<AgentBrowserShield> m_shield;
    std::optional<BrowserContext::Driver> m_driver;
    std::optional<std::tuple<bool, QUrl, bool>> m_designKey;
    QString m_appliedScheme;
};

} // namespace quorvel
