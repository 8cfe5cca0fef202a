// The canvas bar's publish button over "published" lists written as the service sends them: its
// word, colours and progress mark for no link, an uploading, a live and a failed link, and its
// pictures in both appearances.

#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Protocol/WireCoding.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvel;

namespace {

const QString kFolder = u"/home/ada/site/.quorvel/canvas"_s;

// A "published" payload of one link of the canvas in kFolder, in the given state.
PublishedList listWith(const char *state, int boards)
{
    QByteArray json = test::jq(
        "{'id':'pub_1','links':[{'token':'t0k3n','kind':'canvas','cwd':'/home/ada/site','folder':'/home/ada/site/.quorvel/canvas',"
        "'title':'site','url':'https://share.example/c/t0k3n','scope':'newest','expiry':'never','boards':BOARDS,"
        "'created':'2026-01-01T10:00:00.000Z','updated':'2026-01-01T10:00:05.000Z','state':'STATE'}]}");
    json.replace("STATE", state).replace("BOARDS", QByteArray::number(boards));
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    wire::Path root;
    return PublishedList::decode(wire::ObjectReader(o, root));
}

ui::MiniSpinner *progressOf(QWidget *button)
{
    return button->findChild<ui::MiniSpinner *>(u"PublishProgress"_s, Qt::FindDirectChildrenOnly);
}

} // namespace

class TestPublishButton : public QObject {
    Q_OBJECT

    std::unique_ptr<MacPublishing> m_publishing;
    std::unique_ptr<FixedPublishingContext> m_context;

private slots:
    void initTestCase() { ui::loadFonts(); }
    void init()
    {
        m_publishing = std::make_unique<MacPublishing>();
        m_publishing->setOffered(true);
        m_publishing->setLinks(MacPublishing::Links {});
        m_context = std::make_unique<FixedPublishingContext>(m_publishing.get(), nullptr);
    }
    void cleanup()
    {
        m_context.reset();
        m_publishing.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // The mark shows while the link uploads, in the room after the word, and goes with the
    // upload; the button keeps that room only while it shows.
    void theProgressMarkFollowsTheUpload()
    {
        PublishButton button(m_context.get(), u"g"_s, std::nullopt, kFolder);
        button.resize(button.sizeHint());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.text(), u"Publish"_s);
        QVERIFY(!progressOf(&button) || !progressOf(&button)->isVisible());
        const int unpublished = button.sizeHint().width();

        // The button redraws from the client's list at the next turn of the event loop.
        m_publishing->received(listWith("uploading", 0));
        QTRY_COMPARE(button.text(), u"Published"_s);
        button.resize(button.sizeHint());
        QPointer<ui::MiniSpinner> mark = progressOf(&button);
        QVERIFY(mark && mark->isVisible());
        QCOMPARE(mark->size(), QSize(12, 12));
        // After the globe (10 + 10), 6, the word and 6; then 10 of padding to the edge.
        const int wordEnd = 26 + QFontMetrics(ui::FontSpec {"IBMPlexSans-SmBld", 11, ui::TextStyle::caption}.font()).horizontalAdvance(u"Published"_s);
        QCOMPARE(mark->x(), wordEnd + 6);
        QCOMPARE(mark->geometry().right() + 1, button.width() - 10);
        QCOMPARE(mark->y(), 8);
        QVERIFY(button.sizeHint().width() > unpublished);

        for (const char *state : {"live", "failed", "expired"}) {
            m_publishing->received(listWith(state, 2));
            QTRY_VERIFY2(!mark->isVisible(), state);
            QCOMPARE(button.sizeHint().width(), wordEnd + 10);
        }
        m_publishing->received(listWith("uploading", 2));
        QTRY_VERIFY(mark->isVisible());
        m_publishing->setLinks(MacPublishing::Links {});
        QTRY_VERIFY(!mark->isVisible());
        QCOMPARE(button.text(), u"Publish"_s);
    }

    // Uploading and live in both appearances: the word in green on its green wash, the mark
    // drawn beside it while it uploads and nothing there once live.
    void pictures()
    {
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? u"light"_s : u"dark"_s;
            QWidget host;
            QPalette ground = host.palette();
            ground.setColor(QPalette::Window, ui::Palette::background.current());
            host.setPalette(ground);
            host.setAutoFillBackground(true);
            auto *button = new PublishButton(m_context.get(), u"g"_s, std::nullopt, kFolder, &host);
            m_publishing->received(listWith("uploading", 0));
            QTRY_VERIFY(progressOf(button) && progressOf(button)->isVisibleTo(button));
            button->move(12, 12);
            button->resize(button->sizeHint());
            host.resize(button->width() + 24, 52);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            QTest::qWait(50);
            QImage shot = test::picture(&host);
            QPointer<ui::MiniSpinner> mark = progressOf(button);
            QVERIFY(mark && mark->isVisible());
            const QRect word(26, 6, mark->x() - 6 - 26, 16);
            QVERIFY(test::inkedPixels(shot, &host, button, ui::Palette::green.color(), word) > 30);
            QVERIFY(test::inkedPixels(shot, &host, mark, ui::Palette::inkMuted.current()) > 8);
            test::saveArtifact(&host, u"publish-button-uploading-"_s + suffix);

            m_publishing->received(listWith("live", 2));
            QTRY_VERIFY(!mark->isVisible());
            button->resize(button->sizeHint());
            host.resize(button->width() + 24, 52);
            QTest::qWait(50);
            shot = test::picture(&host);
            QVERIFY(!mark->isVisible());
            QVERIFY(test::inkedPixels(shot, &host, button, ui::Palette::green.color(), word) > 30);
            test::saveArtifact(&host, u"publish-button-live-"_s + suffix);
            m_publishing->setLinks(MacPublishing::Links {});
        }
    }
};

QTEST_MAIN(TestPublishButton)
#include "test_publish_button.moc"
