#pragma once

// What the composer view tests share: fonts and the palette installed, both appearances,
// prompts written from the wire's fields, and waiting for a widget to settle.

#include "TestArtifacts.h"
#include "TestSupport.h"

#include "Protocol/Prompt.h"
#include "Protocol/WireCoding.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTest>
#include <QWidget>

namespace quorvel::test {

inline void prepareViews()
{
    ui::loadFonts();
    ui::EffectiveAppearance::instance().installApplicationPalette();
    ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
}

inline Prompt promptFrom(const char *singleQuotedJson)
{
    return wire::wireDecoder.decode<Prompt>(QByteArrayView(jq(singleQuotedJson)));
}

// Shows the widget at a width, lets it lay out, and saves it under the name in both
// appearances (name-light, name-dark).
inline void screenshotBoth(QWidget *w, const QString &name, int width = 520)
{
    w->resize(width, qMax(60, w->heightForWidth(width) > 0 ? w->heightForWidth(width) : w->sizeHint().height()));
    w->show();
    QTest::qWait(30);
    w->adjustSize();
    w->resize(width, w->sizeHint().height());
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::EffectiveAppearance::instance().setChosenScheme(scheme);
        QTest::qWait(30);
        saveArtifact(w, name + (scheme == ui::ColorScheme::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
    }
    ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
}

} // namespace quorvel::test
