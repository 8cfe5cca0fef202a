/*
 * Turns a canvas URL into the bytes and content type to send back. answer() runs the whole path:
 * resource() picks a folder from the URL's prefix, resolve() keeps the path inside that folder,
 * the file is read, and a board page passes through freezeBoard() before it is returned. An empty
 * optional from one step ends the request, so the later steps work on a resolved path. The state
 * kept between calls is a handful of function-local statics, built on first use and constant
 * afterwards.
 */
#include "Features/Canvas/Model/CanvasScheme.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/System/Model/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QByteArrayView>

namespace quorvel::Canvas {

QUrl baseURL()
{
    // The trailing slash matters for relative links: "b/x.html" on the page becomes path
    // "/b/x.html", which resource() looks up in the canvas folder.
    static const QUrl url(QStringLiteral("quorvel-canvas://canvas/"));
    return url;
}

QString pluginsFolder()
{
    // The leading colon marks a Qt resource path; resolve() and answer() both branch on it.
    return QStringLiteral(":/Plugins");
}

// The prefixes are tested before the fallback, which takes whatever path is left. "/b/a/x.html"
// gives "a/x.html" in the canvas folder, "/_shared/k.js" gives "k.js" in the shared one, and
// "/app.js" gives "app.js" beside the canvas page.
Resource resource(const QUrl &request, const QString &folder, const QString &plugins)
{
    if (!request.isValid() || request.isEmpty())
        return std::nullopt;
    // Decoding comes before the checks, so "%2e%2e" reaches resolve() as ".." and is judged as
    // such.
    const QString path = request.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1String("/b/")))
        return resolve(path.mid(3), folder);
    if (path.startsWith(QLatin1String("/_shared/")))
        return resolve(path.mid(9), plugins + QStringLiteral("/_shared"));
    if (path.isEmpty() || path == QLatin1String("/"))
        return resolve(QStringLiteral("index.html"), plugins + QStringLiteral("/canvas"));
    return resolve(path.mid(1), plugins + QStringLiteral("/canvas"));
}

// Works in two passes: first on the text of the path, then, for a folder on disk, on the real
// location once links are followed.
Resource resolve(const QString &relative, const QString &base)
{
    if (relative.isEmpty() || relative.contains(QChar(0)))
        return std::nullopt;
    const QString root = QDir::cleanPath(base);
    const QString file = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // The slash in the comparison keeps out sibling folders: with root "/c", "../c2/x" cleans to
    // "/c2/x", which begins with "/c" but not with "/c/". A relative path of "." cleans to the
    // root itself and fails here too.
    if (!file.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Resources of the application have no links; a folder on disk may.
    if (root.startsWith(QLatin1Char(':')))
        return file;
    const QFileInfo info(file);
    // exists() follows links, so a link with a missing target reports false. The isSymLink() test
    // sends such a link on to the check below, where its canonical path is empty and it is
    // refused.
    if (!info.exists() && !info.isSymLink())
        return file;
    const QString real = info.canonicalFilePath();
    // The folder itself is no file to serve, even when a link inside it names it.
    if (real.isEmpty() || !isInside(root, real) || real == QFileInfo(root).canonicalFilePath())
        return std::nullopt;
    // The link's target is returned, not the link, so the reading and the content type in answer()
    // go by the target's name.
    return real;
}

// Judged by the URL alone, without touching the disk. The last extension counts, in either case:
// "/b/Home.HTML" is a page, "/b/a.html.txt" is not, and the application's own "/index.html" is
// not, so it gets no freeze script.
bool isBoardPage(const QUrl &request)
{
    if (!request.isValid())
        return false;
    const QString path = request.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1String("/b/")))
        return false;
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("html") || ext == QLatin1String("htm");
}

QString mimeType(const QString &file)
{
    static const QMimeDatabase db;
    // Matches on the name only, so the content is not inspected.
    const QMimeType type = db.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    if (type.inherits(QStringLiteral("text/html")))
        return QStringLiteral("text/html; charset=utf-8");
    const QString name = type.name();
    if (name.startsWith(QLatin1String("text/")) || name == QLatin1String("application/json"))
        return name + QStringLiteral("; charset=utf-8");
    return name;
}

const QByteArray &boardFreezeScript()
{
    // Six steps, each in its own guard, so that one failing leaves the others in force.
    static const QByteArray script = QByteArrayLiteral(
        "<script>(function(){"
        "try{Object.defineProperty(window,'devicePixelRatio',{configurable:true,get:function(){return 1;}});}catch(e){}"
        "try{var phone=window.matchMedia('(pointer: coarse)').matches&&Math.min(screen.width,screen.height)<700;"
        "var get=HTMLCanvasElement.prototype.getContext;"
        "var dummy=function(){var f=function(){return p;};var p=new Proxy(f,{get:function(t,k){"
        "if(k===Symbol.toPrimitive)return function(){return 0;};if(k==='valueOf')return function(){return 0;};return p;},"
        "set:function(){return true;},apply:function(){return p;},construct:function(){return p;}});return p;};"
        "HTMLCanvasElement.prototype.getContext=function(kind,options){"
        "if(phone){return kind==='2d'?dummy():null;}"
        "if(kind==='2d'){return get.call(this,kind,Object.assign({},options||{},{willReadFrequently:true}));}"
        "return get.apply(this,arguments);};}catch(e){}"
        "try{var raf=window.requestAnimationFrame.bind(window);var stopped=false;"
        "window.addEventListener('load',function(){setTimeout(function(){stopped=true;},800);});"
        "window.requestAnimationFrame=function(cb){return stopped?0:raf(cb);};}catch(e){}"
        "try{var mm=window.matchMedia.bind(window);"
        "var re=/prefers-reduced-motion\\s*:\\s*(reduce|no-preference)/i;"
        "window.matchMedia=function(q){var m=re.exec(String(q));if(!m)return mm(q);"
        "return{matches:m[1].toLowerCase()==='reduce',media:String(q),onchange:null,"
        "addListener:function(){},removeListener:function(){},addEventListener:function(){},"
        "removeEventListener:function(){},dispatchEvent:function(){return false;}};};}catch(e){}"
        "try{var s=document.createElement('style');"
        "s.textContent='*,*::before,*::after{animation-delay:-1ms!important;animation-duration:1ms!important;"
        "animation-iteration-count:1!important;transition-duration:0s!important;transition-delay:0s!important;"
        "scroll-behavior:auto!important}';"
        "var put=function(){(document.head||document.documentElement).appendChild(s);};"
        "if(document.head||document.documentElement)put();else document.addEventListener('DOMContentLoaded',put);}catch(e){}"
        "try{document.addEventListener('DOMContentLoaded',function(){"
        "document.querySelectorAll('video').forEach(function(v){v.autoplay=false;v.pause();});});}catch(e){}"
        "})();</script>");
    return script;
}

QByteArray freezeBoard(const QByteArray &html)
{
    // The insertion point is found in decoded text and turned back into a byte count, which needs
    // text that encodes to the same bytes again.
    if (!QByteArrayView(html).isValidUtf8())
        return html;
    // The word boundary keeps "<header>" from passing as the head tag.
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doctype(QStringLiteral("\\A\\s*<!doctype[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The head tag is looked for in the board's first bytes, and in the whole text only when
    // it is not there: the first match inside a prefix is the first match of the whole text,
    // since a tag that the cut leaves open has no ">" before it either.
    qsizetype at = -1;
    QString text;
    for (qsizetype window : {qsizetype(64 * 1024), html.size()}) {
        text = QString::fromUtf8(html.left(window));
        if (const auto m = head.match(text); m.hasMatch()) {
            at = m.capturedEnd();
            break;
        }
        // A board of 64 KiB or less was searched whole in the first round, so a second would
        // repeat it.
        if (window >= html.size())
            break;
    }
    // No head tag was found, so text holds the whole board here. The script goes after the doctype
    // because anything but a comment or space before it puts browsers in quirks mode; "<!doctype
    // html><p>" gives 15.
    if (at < 0) {
        const auto d = doctype.match(text);
        at = d.hasMatch() ? d.capturedEnd() : 0;
    }
    // Insert into the bytes at the same place.
    const qsizetype byteAt = QStringView(text).left(at).toUtf8().size();
    QByteArray out = html;
    out.insert(byteAt, boardFreezeScript());
    return out;
}

std::optional<Reply> answer(const QUrl &request, const QString &folder, const QString &plugins)
{
    const Resource file = resource(request, folder, plugins);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    if (file->startsWith(QLatin1Char(':'))) {
        QFile f(*file);
        if (QFileInfo(*file).isDir() || !f.open(QIODevice::ReadOnly))
            return std::nullopt;
        bytes = f.readAll();
        // readAll() has no error result of its own, so a failed read shows up only in error().
        if (f.error() != QFileDevice::NoError)
            return std::nullopt;
    } else {
        // A canvas folder is an agent's to write: a FIFO, a device or a huge file there is
        // answered as missing, never opened or read whole.
        RegularFileRead read = readRegularFile(*file, kMaxFileBytes);
        if (read.outcome != RegularFileRead::Outcome::read)
            return std::nullopt;
        bytes = std::move(read.data);
    }
    // The script is added after the size limit was applied to the file, so the body can be longer
    // than kMaxFileBytes.
    if (isBoardPage(request))
        bytes = freezeBoard(bytes);
    return Reply {std::move(bytes), mimeType(*file).toUtf8()};
}

} // namespace quorvel::Canvas
