#pragma once

// The two page scripts of design mode's element pick (Resources/Inspect): pick.js, run in the
// application's script world, and framework.js, run in the page's own world. Read once, on
// first use; the pick's colours are worked out once. No pick may run with half-loaded texts:
// `available` is false unless both files were read.

#include <QColor>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <optional>

namespace quorvel::InspectScripts {

struct Texts {
    bool available = false;
    QString pick;
    QString framework;
};
// The texts, read from the resources the first time this is called.
const Texts &texts();
// How often the files were read (once at most).
int reads();
inline const QString missingMessage = QStringLiteral("Resources/Inspect is missing from the bundle");

struct Components {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Components &) const = default;
};
Components components(const QColor &color);
QString hex(const Components &c);
QString rgba(const Components &c, double alpha);

QString ink();
QString wash();
QString onInk();

// The pick text, a line feed and the call of the pick with the three colours.
QString inspectPickScript(const QString &ink, const QString &wash, const QString &onInk, const QString &pick);
// The framework text followed by the call that takes, deletes and calls its function.
QString frameworkProbeScript(const QString &framework);

// The picked element's frame from the numbers "x", "y", "width", "height", "viewWidth" and
// "viewHeight": cut to the view and rounded outward to whole points; none when a number is
// missing, or the cut frame is empty or under a point wide or high.
std::optional<QRect> elementFrame(const QJsonObject &dom);

} // namespace quorvel::InspectScripts
