/*
 * Builds real git repositories from a JSON description and then rewrites the script so that its
 * strings point at them. For each named entry it clears the old folder, creates a bare origin and
 * a work tree, replays the commits, pushes at the chosen point and finally lays uncommitted files
 * on top. Each step returns early with an error text, which travels up to the caller. The script
 * is changed only after all the trees exist, so a failure leaves it as it was. When there is no
 * state folder, the caller's WorkTreeFolder owns the directory and must outlive every use of the
 * paths.
 */
#include "WorkTrees.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSaveFile>

#include <map>

namespace quorvel::standin {

namespace {

// Git with an argument list, never through a shell, as a sample author of its own.
bool git(const QString &folder, const QStringList &args, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    // Git explains failures on its error stream; merging the streams lets the error text below
    // carry that explanation.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // System and personal configuration are shut out, so that settings such as commit signing or a
    // global hooks path cannot change the result. With those gone git would have no author, hence
    // the four identity variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Sample Author"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("sample@example.org"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Sample Author"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("sample@example.org"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("git"), args);
    // Waiting also returns false when git could not be started, so a missing git ends here too. A
    // run longer than 30 seconds counts as failed.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("git %1 failed in %2: %3").arg(args.join(QLatin1Char(' ')), folder, QString::fromUtf8(p.readAll()).trimmed());
        return false;
    }
    return true;
}

// A path of the script's, kept inside the work tree.
bool writeInside(const QString &root, const QString &relative, const QByteArray &bytes, QString *error)
{
    // Cleaning folds ".." away before the comparison. With root /s/work/app, "a/../../x" becomes
    // /s/work/x and is refused. The slash after root matters: "../app2/x" gives /s/work/app2/x,
    // which would match the bare root. Root must itself be clean, which makeWorkTrees sees to.
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || !path.startsWith(root + QLatin1Char('/'))) {
        *error = QStringLiteral("the work tree's file %1 is not inside it").arg(relative);
        return false;
    }
    // The result is not checked because a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Stops at the first file that fails and leaves those already written. A value that is not a
// string gives an empty file.
bool writeFiles(const QString &root, const QJsonObject &files, QString *error)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        if (!writeInside(root, it.key(), it.value().toString().toUtf8(), error))
            return false;
    return true;
}

// Returns an empty string on success and the error text otherwise. Whatever root held before is
// deleted, including changes made by hand since the last start.
QString makeOne(const QString &root, const QJsonObject &spec)
{
    QString error;
    // Made anew every start, so that its changes are there again.
    QDir(root).removeRecursively();
    QDir(root + QStringLiteral(".git")).removeRecursively();
    if (!QDir().mkpath(root))
        return QStringLiteral("cannot make %1").arg(root);
    const QString origin = root + QStringLiteral(".git");
    // The branch name is fixed here because the push below names main, while git's own default may
    // differ. The first call runs in the parent folder and the other two inside the new tree.
    if (!git(QFileInfo(root).absolutePath(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), origin}, &error)
        || !git(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}, &error)
        || !git(root, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin}, &error))
        return error;
    const QJsonArray commits = spec.value(QLatin1String("commits")).toArray();
    const int pushed = spec.value(QLatin1String("pushed")).toInt(0);
    // Files carry over from one commit to the next, so each entry lists just what it adds or
    // changes. An entry that changes nothing makes git commit fail, and with it the whole work
    // tree.
    for (qsizetype i = 0; i < commits.size(); ++i) {
        const QJsonObject commit = commits.at(i).toObject();
        if (!writeFiles(root, commit.value(QLatin1String("files")).toObject(), &error)
            || !git(root, {QStringLiteral("add"), QStringLiteral("-A")}, &error)
            || !git(root, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), commit.value(QLatin1String("message")).toString()}, &error))
            return error;
        // "pushed" counts commits. With 3 commits and pushed 1, the push runs after the first, so
        // main ends two ahead of its upstream. With 0, or a number above the count, nothing is
        // pushed and no upstream is set.
        if (i + 1 == pushed
            && !git(root, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("main")}, &error))
            return error;
    }
    // The canvas stays out of git, as the application keeps canvases.
    QFile exclude(root + QStringLiteral("/.git/info/exclude"));
    // Appended, so that what git put in the file stays. It follows the commits, so a path beneath
    // .quorvel/ that a commit lists is still tracked.
    if (exclude.open(QIODevice::Append))
        exclude.write("# Quorvel's design canvas, kept out of git on this computer (added by the Quorvel app)\n.quorvel/\n");
    exclude.close();
    // Neither set is added to git. Edits come second, so a path named in both ends up with the
    // text from "edits"; an edited path that no commit has shows as untracked.
    if (!writeFiles(root, spec.value(QLatin1String("files")).toObject(), &error))
        return error;
    if (!writeFiles(root, spec.value(QLatin1String("edits")).toObject(), &error))
        return error;
    return {};
}

// Returns a copy with the paths filled in, at any depth. "$worktree/app/src/a.cpp" leaves
// "app/src/a.cpp" after the 10 characters of the prefix; the name is "app", and with app at
// /s/work/app the result is /s/work/app/src/a.cpp. An unknown name, or a prefix further into the
// text, is left unchanged.
QJsonValue placed(const QJsonValue &value, const std::map<QString, QString> &paths)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (!text.startsWith(QLatin1String("$worktree/")))
            return value;
        const QString rest = text.mid(10);
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        const auto found = paths.find(name);
        return found == paths.end() ? value : QJsonValue(found->second + rest.mid(name.size()));
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(placed(v, paths));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        // Keys are replaced as well as values, so an object may be keyed by a path in a work tree.
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(placed(QJsonValue(it.key()), paths).toString(), placed(it.value(), paths));
        return out;
    }
    return value;
}

} // namespace

QString makeWorkTrees(QJsonObject &script, const QString &stateDir, WorkTreeFolder &folder)
{
    const QJsonObject trees = script.value(QLatin1String("workTrees")).toObject();
    if (trees.isEmpty())
        return {};
    QString base;
    if (!stateDir.isEmpty()) {
        // Absolute, because git runs with other working directories, where a relative path would
        // mean another folder.
        base = QDir(stateDir).absoluteFilePath(QStringLiteral("work"));
    } else {
        // Handed to the caller because QTemporaryDir deletes the folder when it is destroyed; a
        // local one would take the work trees away on return.
        folder.temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-standin-work-XXXXXX"));
        if (!folder.temporary->isValid())
            return QStringLiteral("cannot make a temporary folder for the work trees");
        base = folder.temporary->path();
    }
    std::map<QString, QString> paths;
    for (auto it = trees.begin(); it != trees.end(); ++it) {
        const QString name = it.key();
        // The name becomes a folder that makeOne deletes and makes again. Ruling out slashes and a
        // leading dot keeps "..", "." and nested paths from pointing that deletion elsewhere.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
            return QStringLiteral("the work tree name %1 is not one plain folder name").arg(name);
        const QString root = QDir::cleanPath(base + QLatin1Char('/') + name);
        if (const QString error = makeOne(root, it.value().toObject()); !error.isEmpty())
            return error;
        paths[name] = root;
    }
    // Taken out before the replacement, so that the descriptions are not walked and do not reach
    // the script's parser.
    script.remove(QLatin1String("workTrees"));
    script = placed(script, paths).toObject();
    return {};
}

} // namespace quorvel::standin
