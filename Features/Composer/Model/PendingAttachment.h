#pragma once

// What waits in the application's attachment inbox for a session's composer: an image that
// was pasted or dropped, a file on this computer, or a page element picked in design mode.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace quorvel {

// A picked page element as the page scripts describe it.
struct PickedElement {
    QString tag;
    QString selector;
    QString page;
    int viewWidth = 0;
    int width = 0;
    int height = 0;
    QString text;
    QStringList attributes;
    QString classes;
    QString html;
    QStringList styles;
    std::optional<QString> framework;
    QStringList components;
    std::optional<QString> source;
    std::optional<QString> board;
    std::optional<QString> boardFile;

    // Lenient: only a string "tag" in an object `dom` is required.
    static std::optional<PickedElement> read(const QJsonValue &dom, const QJsonValue &framework);

    // Short display name: the own component, tag#id, tag.class or the tag.
    QString name() const;
    // The picked-element block that goes into a prompt; the screenshot line only with a path.
    QString promptText(const std::optional<QString> &screenshot) const;

    bool operator==(const PickedElement &) const = default;
};

struct PendingImage {
    QUuid id;
    QByteArray data;
    QString name;
    bool operator==(const PendingImage &) const = default;
};

struct PendingElement {
    PickedElement element;
    std::optional<QByteArray> screenshot;
    bool operator==(const PendingElement &) const = default;
};

struct PendingAttachment {
    std::variant<PendingImage, QUrl, PendingElement> item;

    static PendingAttachment image(PendingImage i) { return {std::move(i)}; }
    static PendingAttachment file(QUrl url) { return {std::move(url)}; }
    static PendingAttachment element(PendingElement e) { return {std::move(e)}; }

    const PendingImage *asImage() const { return std::get_if<PendingImage>(&item); }
    const QUrl *asFile() const { return std::get_if<QUrl>(&item); }
    const PendingElement *asElement() const { return std::get_if<PendingElement>(&item); }

    // The inbox is an observed property; its setter compares.
    bool operator==(const PendingAttachment &) const = default;
};

} // namespace quorvel
