/*
 * Reads the product tree as text and returns one line for each breach of how the application root
 * and its controllers may depend on other parts. One check compares the order in which the root
 * declares its m_ members with the members its constructors hand to one another. The other follows
 * base lists through the whole tree to learn which classes are widgets, then looks in each
 * controller for includes of those and for uses of Application itself. checkControllers appends
 * the results of checkRootOrder, checkLivePages and checkToolTable to its own, so a caller that
 * also runs checkRootOrder gets its lines twice.
 */
#include "ControllerCheck.h"

#include "CodeCheck.h"
#include "HouseCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace quorvel::architecture {

namespace {

// Qt's widget classes a class of the tree may derive from.
const QSet<QString> &qtWidgets()
{
    // Built on the first call and shared by later ones. widgetsByFile takes its own copy before
    // adding the tree's classes, so this starting set stays as listed.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *name :
             {"QWidget", "QMainWindow", "QDialog", "QFrame", "QLabel", "QAbstractButton", "QPushButton", "QToolButton",
              "QCheckBox", "QRadioButton", "QCommandLinkButton", "QMenu", "QMenuBar", "QLineEdit", "QTextEdit",
              "QPlainTextEdit", "QTextBrowser", "QAbstractScrollArea", "QScrollArea", "QStackedWidget", "QAbstractItemView",
              "QListView", "QTreeView", "QTableView", "QListWidget", "QTreeWidget", "QTableWidget", "QHeaderView",
              "QSplitter", "QSplitterHandle", "QWebEngineView", "QOpenGLWidget", "QQuickWidget", "QComboBox", "QTabBar",
              "QTabWidget", "QToolBar", "QStatusBar", "QGraphicsView", "QScrollBar", "QAbstractSlider", "QSlider",
              "QSizeGrip", "QRubberBand", "QProgressBar", "QAbstractSpinBox", "QSpinBox", "QDoubleSpinBox",
              "QMessageBox", "QFileDialog", "QInputDialog", "QGroupBox", "QDockWidget", "QFocusFrame",
              "QKeySequenceEdit", "QDialogButtonBox", "QSplashScreen", "QWizard", "QWizardPage"})
            s.insert(QLatin1String(name));
        return s;
    }();
    return names;
}

// One declaration of a class. Different files may declare classes of the same name, so
// declaredClasses keeps a list of these under each name.
struct Declared {
    QString rel;
    QStringList bases; // last names only, without qualifiers or template arguments
};

// The classes each product file declares with their bases, by class name.
std::map<QString, std::vector<Declared>> declaredClasses(const QString &root)
{
    // The colon is required, so forward declarations and classes without bases are passed over.
    // `class Pane final : public QFrame {` captures Pane and the text between colon and brace. An
    // `enum class` with an underlying type matches too, but a base such as int is no widget name.
    static const QRegularExpression head(
        QStringLiteral(R"(\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?:([^{;]*)\{)"));
    static const QRegularExpression access(QStringLiteral(R"(\b(?:public|protected|private|virtual)\b)"));
    std::map<QString, std::vector<Declared>> out;
    for (const Source &source : readSources(root)) {
        for (auto m = head.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            Declared d {source.rel, {}};
            QString list = match.captured(2);
            // Template arguments may hold commas of their own.
            for (qsizetype open; (open = list.indexOf(u'<')) >= 0;) {
                int depth = 0;
                qsizetype i = open;
                for (; i < list.size(); ++i) {
                    if (list[i] == u'<')
                        ++depth;
                    else if (list[i] == u'>' && --depth == 0)
                        break;
                }
                // Cuts from the first '<' through its match, so `public Base<A, B<C>>, public
                // QFrame` becomes `public Base, public QFrame` and the comma split below sees two
                // bases. When nothing matches, i is at the end of the list and the rest is cut,
                // which still lets the outer loop finish.
                list.remove(open, i - open + 1);
            }
            for (QString one : list.split(u',')) {
                one = one.replace(access, QString()).trimmed();
                const QString last = one.section(QStringLiteral("::"), -1).trimmed();
                if (!last.isEmpty())
                    d.bases << last;
            }
            out[match.captured(1)].push_back(std::move(d));
        }
    }
    return out;
}

// The widget classes of the tree, by the file that declares each.
std::map<QString, QStringList> widgetsByFile(const QString &root)
{
    const auto declared = declaredClasses(root);
    QSet<QString> widgets = qtWidgets();
    // The map runs in name order, so a class can come before its base. With Alpha deriving from
    // Beta and Beta from QWidget, the first pass adds Beta, the second adds Alpha and the third
    // adds nothing, which ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[name, decls] : declared) {
            if (widgets.contains(name))
                continue;
            for (const Declared &d : decls)
                if (std::any_of(d.bases.begin(), d.bases.end(), [&](const QString &b) { return widgets.contains(b); })) {
                    widgets.insert(name);
                    grew = true;
                    break;
                }
        }
    }
    // The bases are tested again for each declaration because a name counts as a widget once one
    // of its declarations does. A class of the same name in another file, with no widget base, is
    // left out.
    std::map<QString, QStringList> out;
    for (const auto &[name, decls] : declared)
        if (widgets.contains(name))
            for (const Declared &d : decls)
                if (std::any_of(d.bases.begin(), d.bases.end(), [&](const QString &b) { return widgets.contains(b); }))
                    out[d.rel] << name;
    return out;
}

// Under App only files directly in the folder count: App/Main.h does, App/Parts/Row.h does not.
// Under a feature's Views folder any depth counts.
bool isWindowOrViewFolder(const QString &rel)
{
    static const QRegularExpression views(QStringLiteral(R"(^Features/[^/]+/Views/)"));
    return (rel.startsWith(QLatin1String("App/")) && !rel.mid(4).contains(u'/')) || views.match(rel).hasMatch();
}

// \w takes no slash, so only files directly in App match. The optional suffix admits a controller
// split over several sources, such as App/PageController_Drag.cpp.
bool isController(const QString &rel)
{
    static const QRegularExpression controller(
        QStringLiteral(R"(^App/(\w+Controller(_\w+)?\.(h|cpp)|ShelfCoordinator\.(h|cpp))$)"));
    return controller.match(rel).hasMatch();
}

// A file that can't be opened gives the same empty text as an empty one. String literals are kept.
QString readWithoutComments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral(R"(//[^\n]*)")));
    return text;
}

// The root's members in the order they are declared, which is the order they are made in.
QStringList rootMembers(const QString &header)
{
    // A declaration names a type and the member and ends there: no call, no body.
    static const QRegularExpression member(QStringLiteral(R"(^[^()\n]*[\s*&>](m_\w+)\s*(?:=[^;()\n]*)?;\s*$)"),
                                           QRegularExpression::MultilineOption);
    // `std::unique_ptr<Link> m_link;` gives m_link. The position in this list is what
    // checkRootOrder compares, so it must stay in declaration order and not be sorted.
    QStringList out;
    for (auto m = member.globalMatch(header); m.hasNext();)
        out << m.next().captured(1);
    return out;
}

// Each member the root's constructors make with the members named in what it is handed.
std::vector<std::pair<QString, QStringList>> rootInitializers(const QString &source)
{
    // The destructor doesn't match, since its '~' stands between the colons and the name.
    static const QRegularExpression constructor(QStringLiteral(R"(\bApplication::Application\s*\()"));
    static const QRegularExpression named(QStringLiteral(R"(\bm_\w+)"));
    std::vector<std::pair<QString, QStringList>> out;
    for (auto m = constructor.globalMatch(source); m.hasNext();) {
        // Past the parameter list to the initializers, up to the body's brace at the top level.
        qsizetype i = m.next().capturedEnd();
        // The match has already taken the opening bracket, so depth starts at 1 and i stops just
        // past the bracket that closes the parameter list, nested ones included.
        for (int depth = 1; i < source.size() && depth > 0; ++i)
            depth += source[i] == u'(' ? 1 : source[i] == u')' ? -1 : 0;
        while (i < source.size() && source[i].isSpace())
            ++i;
        if (i >= source.size() || source[i] != u':')
            continue;
        QString entry;
        int depth = 0;
        // Splits an entry at its first bracket: `m_page(m_link, 3)` gives m_page with the single
        // use m_link. Text without a bracket, or with nothing before it, gives no entry.
        const auto flush = [&] {
            const qsizetype open = entry.indexOf(QRegularExpression(QStringLiteral("[({]")));
            if (open > 0) {
                QStringList uses;
                for (auto n = named.globalMatch(entry.mid(open)); n.hasNext();)
                    uses << n.next().captured(0);
                out.emplace_back(entry.left(open).trimmed(), uses);
            }
            entry.clear();
        };
        for (++i; i < source.size(); ++i) {
            const QChar c = source[i];
            // A brace after a name opens that member's value, as in `m_page{m_link}`; only one
            // with no entry before it can be the body.
            if (depth == 0 && c == u'{' && entry.trimmed().isEmpty())
                break; // the body
            if (c == u'(' || c == u'{')
                ++depth;
            else if (c == u')' || c == u'}')
                --depth;
            // Only a comma outside all brackets parts two entries; those between arguments stay in
            // the entry.
            if (depth == 0 && c == u',') {
                flush();
                continue;
            }
            entry += c;
            // In `m_a(x), m_b{y} {` the bracket closing m_a is followed by a comma, so reading
            // goes on; the one closing m_b is followed by a brace, so m_b is flushed here and the
            // body is never read.
            if (depth == 0 && (c == u')' || c == u'}')) {
                // An entry ends with its closing bracket; the body's brace follows the last.
                qsizetype j = i + 1;
                while (j < source.size() && source[j].isSpace())
                    ++j;
                if (j < source.size() && source[j] == u'{') {
                    flush();
                    break;
                }
            }
        }
    }
    return out;
}

} // namespace

// C++ makes members in declaration order, whatever order the initializer list has, so a member may
// only be handed those declared before it. With m_a declared before m_b, `m_a(m_b)` compares 1
// with 0 and is reported as "after", and `m_b(m_b)` as "as". Names not found among the members,
// such as a base class, are passed over. Without a readable App/Application.h there is nothing to
// report.
QStringList checkRootOrder(const QString &root)
{
    const QDir base(root);
    const QString header = readWithoutComments(base.filePath(QStringLiteral("App/Application.h")));
    if (header.isEmpty())
        return {};
    const QStringList members = rootMembers(header);
    QStringList problems;
    for (const auto &[made, uses] : rootInitializers(readWithoutComments(base.filePath(QStringLiteral("App/Application.cpp"))))) {
        const qsizetype at = members.indexOf(made);
        if (at < 0)
            continue;
        for (const QString &used : uses) {
            const qsizetype usedAt = members.indexOf(used);
            if (usedAt >= at)
                problems << QStringLiteral("the root hands a member not yet made: %1 is given %2, declared %3 it")
                                .arg(made, used, usedAt == at ? QStringLiteral("as") : QStringLiteral("after"));
        }
    }
    return problems;
}

QStringList checkControllers(const QString &root)
{
    const std::map<QString, QStringList> widgets = widgetsByFile(root);
    // The raw string needs the re delimiter because the pattern itself contains a bracket followed
    // by a quote.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList problems;
    const QDir base(root);
    QDirIterator it(base.filePath(QStringLiteral("App")), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    QStringList controllers;
    while (it.hasNext()) {
        const QString rel = base.relativeFilePath(it.next());
        if (isController(rel))
            controllers << rel;
    }
    // Directory iteration promises no order, so sorting keeps the report the same from run to run.
    controllers.sort();
    for (const QString &rel : controllers) {
        QFile file(base.filePath(rel));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Comments go; the include's own quotes stay.
        QString text = QString::fromUtf8(file.readAll());
        text.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption));
        text.remove(QRegularExpression(QStringLiteral(R"(//[^\n]*)")));
        // A controller is given the parts it uses; a reference or pointer to the whole root is
        // the one room again.
        QString code = text;
        // Literals leave only this copy, so a message that mentions Application & is not taken for
        // a use. The includes are read from text, where the quoted paths remain.
        code.remove(QRegularExpression(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*")re")));
        // The word boundary keeps QApplication from matching. A file is reported once, however
        // many uses it has.
        static const QRegularExpression whole(QStringLiteral(R"(\bApplication\s*(?:&|\*)|<\s*Application\s*>)"));
        if (whole.match(code).hasMatch())
            problems << QStringLiteral("a controller takes the whole application: %1").arg(rel);
        for (auto m = include.globalMatch(text); m.hasNext();) {
            QString header = m.next().captured(1);
            // A path is tried from the root first, then from the controller's own folder, so a
            // bare "Main.h" becomes App/Main.h, the form of the map's keys.
            if (!QFileInfo::exists(base.filePath(header)))
                header = base.relativeFilePath(QFileInfo(base.filePath(rel)).dir().filePath(header));
            const auto found = widgets.find(QDir::cleanPath(header));
            // A widget declared elsewhere, for example under UI, may be included.
            if (found == widgets.end() || !isWindowOrViewFolder(found->first))
                continue;
            problems << QStringLiteral("a controller includes a window or view: %1 includes %2 (%3)")
                            .arg(rel, found->first, found->second.join(QStringLiteral(", ")));
        }
    }
    return problems + checkRootOrder(root) + checkLivePages(root) + checkToolTable(root);
}

} // namespace quorvel::architecture
