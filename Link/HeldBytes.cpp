#include "Link/HeldBytes.h"

#include "Link/LinkRecords.h"
#include "Protocol/Activity.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Prompt.h"
#include "Protocol/TerminalScreen.h"

namespace quorvel {

namespace held {
template <>
inline constexpr bool kCountsFields<ActivityEntry::PushedCommit> = true;
template <>
inline constexpr bool kCountsFields<Prompt::Option> = true;
template <>
inline constexpr bool kCountsFields<Prompt::Question> = true;
} // namespace held

namespace {

// What a QJsonValue's own payload takes beside its object: Qt keeps arrays and objects in a
// shared block of 16-byte elements, strings in blocks of their own.
qint64 jsonHeap(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return heapBytes(value.toString());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        qint64 bytes = held::mallocBytes(64 + 16 * qint64(array.size()));
        for (const QJsonValue &element : array)
            bytes += jsonHeap(element);
        return bytes;
    }
    case QJsonValue::Object:
        return heapBytes(value.toObject());
    default:
        return 0;
    }
}

} // namespace

qint64 heapBytes(const QJsonValue &value)
{
    return jsonHeap(value);
}

qint64 heapBytes(const QJsonObject &object)
{
    // A key and a value, 16 bytes each, and the key's text.
    qint64 bytes = held::mallocBytes(64 + 32 * qint64(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it)
        bytes += heapBytes(it.key()) + jsonHeap(it.value());
    return bytes;
}

namespace held {

// A text stands for a QString (a date or a name of a kind encodes as one too, and errs high),
// a list for a vector of records of one text each, an object for a record.
qint64 encodedHeapBytes(const QJsonValue &encoded)
{
    switch (encoded.type()) {
    case QJsonValue::String:
        return heapBytes(encoded.toString());
    case QJsonValue::Array: {
        const QJsonArray array = encoded.toArray();
        qint64 bytes = mallocBytes(qint64(array.size()) * qint64(sizeof(QString)));
        for (const QJsonValue &element : array)
            bytes += encodedHeapBytes(element);
        return bytes;
    }
    case QJsonValue::Object: {
        const QJsonObject object = encoded.toObject();
        qint64 bytes = 0;
        for (auto it = object.begin(); it != object.end(); ++it)
            bytes += encodedHeapBytes(it.value());
        return bytes;
    }
    default:
        return 0;
    }
}

} // namespace held

qint64 heapBytes(const ActivityEntry::PushedCommit &commit)
{
    return heapBytes(commit.hash) + heapBytes(commit.subject) + heapBytes(commit.url);
}

qint64 heapBytes(const ActivityEntry &entry)
{
    return heapBytes(entry.text) + heapBytes(entry.at) + heapBytes(entry.upstream) + heapBytes(entry.commits) + heapBytes(entry.failed);
}

qint64 heapBytes(const ActivityLog &log)
{
    return heapBytes(log.entries);
}

qint64 heapBytes(const Prompt::Option &option)
{
    return heapBytes(option.label) + heapBytes(option.description);
}

qint64 heapBytes(const Prompt::Question &question)
{
    return heapBytes(question.question) + heapBytes(question.header) + heapBytes(question.options);
}

qint64 heapBytes(const Prompt &prompt)
{
    return heapBytes(prompt.sessionId) + heapBytes(prompt.promptId) + heapBytes(prompt.since) + heapBytes(prompt.tool)
        + heapBytes(prompt.detail) + heapBytes(prompt.note) + heapBytes(prompt.questions) + heapBytes(prompt.plan);
}

qint64 heapBytes(const Screen &screen)
{
    return heapBytes(screen.sessionId) + heapBytes(screen.lines) + heapBytes(screen.styled);
}

qint64 heapBytes(const Scrollback &scrollback)
{
    return heapBytes(scrollback.lines) + heapBytes(scrollback.styled) + heapBytes(scrollback.live);
}

qint64 heapBytes(const PlanFile &file)
{
    return heapBytes(file.sessionId) + heapBytes(file.id) + heapBytes(file.file) + heapBytes(file.folder) + heapBytes(file.text)
        + heapBytes(file.modified);
}

} // namespace quorvel
