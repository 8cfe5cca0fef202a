// Every stored toolbox change re-encodes and rewrites the whole map of groups. One store
// write with 200 stored groups, beside encoding the same map alone (the baseline): the write
// should cost little more than the encoding it cannot avoid.

#include "bench/support/CoreBenchMain.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A group with a main box of three tabs, a second box, a tool window and view settings.
QJsonObject groupState(int i)
{
    ToolboxStore::State s;
    s.isOpen = true;
    s.tools = std::vector<ToolTab> {{Tool::browser, std::nullopt}, {Tool::plan, QStringLiteral("s-%1").arg(i)},
                                    {Tool::terminal, QStringLiteral("t-%1").arg(i)}};
    s.front = s.tools->at(1);
    s.url = QUrl(QStringLiteral("https://docs.example.org/guide/%1?tab=2").arg(i));
    s.width = 420;
    s.boxes = std::vector<ToolBox> {{QStringLiteral("K"), {{Tool::canvas, QStringLiteral("canvas-1")}}, std::nullopt, 0.5}};
    s.firstShare = 0.5;
    s.axis = BoxAxis::row;
    s.windows = std::vector<ToolWindowState> {
        {QStringLiteral("W"), {{QStringLiteral("x"), {{Tool::browser, QStringLiteral("b-%1").arg(i)}}, std::nullopt, std::nullopt}},
         std::nullopt, std::nullopt, std::vector<double> {100, 340, 720, 560}}};
    s.moreBrowsers = std::map<QString, ToolboxStore::Browser> {
        {QStringLiteral("b-%1").arg(i), {QUrl(QStringLiteral("https://x.example/%1").arg(i)), BrowserScheme::dark, {}}}};
    s.terminalSplits = std::map<QString, QStringList> {{QStringLiteral("t-%1").arg(i), {QStringLiteral("u-%1").arg(i)}}};
    return s.toJson();
}

QByteArray storedGroups(int n)
{
    QJsonObject all;
    for (int i = 0; i < n; ++i)
        all.insert(QStringLiteral("group-%1").arg(i), groupState(i));
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// The baseline: encoding the map of states alone.
void encodeMapAlone(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.conf")));
    settings.setValue(settings::groupBrowsers.key(), storedGroups(int(state.range(0))));
    ToolboxStore store(&settings);
    for (auto _ : state) {
        QJsonObject all;
        for (const auto &[group, s] : store.states())
            all.insert(group, s.toJson());
        benchmark::DoNotOptimize(QJsonDocument(all).toJson(QJsonDocument::Compact));
    }
}
BENCHMARK(encodeMapAlone)->Arg(200)->Unit(benchmark::kMicrosecond);

// One stored change: compare, store, notify, encode every group and write the settings value.
void storeWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.conf")));
    settings.setValue(settings::groupBrowsers.key(), storedGroups(int(state.range(0))));
    ToolboxStore store(&settings);
    double width = 300;
    for (auto _ : state) {
        width = width == 300 ? 301 : 300;
        store.setWidth(width, QStringLiteral("group-7"));
    }
}
BENCHMARK(storeWrite)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

QUORVEL_CORE_BENCHMARK_MAIN()
