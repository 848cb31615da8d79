// The hover timing of tooltips and hover cards on a manual clock, where floating elements go,
// the recoloured icons, and the shared tooltip texts.

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "i18n.h"
#include "i18n_qml.h"
#include "kit/hover.h"
#include "kit/icons.h"
#include "tooltips.h"

using i18n::I18n;
using tooltips::Tooltips;

using namespace std::chrono_literals;
using kit::HoverIntent;

Q_DECLARE_METATYPE(QRectF)

class KitControlsLogicTest : public QObject {
    Q_OBJECT

    // Runs a script against an intent on a manual clock. Steps, separated by spaces:
    // "enter"/"leave" (target), "card"/"uncard" (the card), "press", "close", "+N" (N ms pass,
    // then the timer's work runs), "open"/"closed" (what is expected at that point).
    static void run_script(HoverIntent& intent, const QString& script) {
        // Time stands still except in the "+N" steps, which makes the delays exact and independent
        // of the machine.
        auto now = std::chrono::steady_clock::time_point{};
        // The clock refers to the local variable above, so it is valid only until this function
        // returns. Both callers end right after the script, and a caller must not go on using the
        // intent without setting another clock.
        intent.set_clock([&now] { return now; });
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"enter") intent.set_target_hovered(true);
            else if (step == u"leave") intent.set_target_hovered(false);
            else if (step == u"card") intent.set_card_hovered(true);
            else if (step == u"uncard") intent.set_card_hovered(false);
            else if (step == u"press") intent.press();
            else if (step == u"close") intent.close();
            else if (step.startsWith(u'+')) {
                // The time moves first and the due work runs second. A delay counts as over when
                // it is exactly reached: after "+299" a 300 ms wait is still pending, and "+1"
                // completes it.
                now += std::chrono::milliseconds(step.mid(1).toInt());
                intent.tick();
            } else if (step == u"open") QVERIFY2(intent.open(), qPrintable(script + " at " + step));
            else if (step == u"closed") QVERIFY2(!intent.open(), qPrintable(script + " at " + step));
            else QFAIL(qPrintable("unknown step " + step));
        }
    }

private Q_SLOTS:
    void hover_card_timing_data() {
        QTest::addColumn<QString>("script");
        // Delays 300 ms to open, 150 ms to close.
        QTest::newRow("opens after the open delay") << "enter +299 closed +1 open";
        QTest::newRow("leaving early cancels") << "enter +200 leave +500 closed";
        // By the last "closed" 400 ms have passed in total, but just 200 since the second enter.
        // If the wait went on from the first one, the card would be open here.
        QTest::newRow("coming back starts the wait anew") << "enter +200 leave enter +200 closed +100 open";
        QTest::newRow("closes after the close delay") << "enter +300 open leave +149 open +1 closed";
        // The pointer reaches the card 100 ms into the close delay, which cancels the closing.
        // Leaving the card starts a full 150 ms again, not the 50 that were left.
        QTest::newRow("target to card keeps it open") << "enter +300 leave +100 card +1000 open uncard +149 open +1 closed";
        // The closing starts at "uncard", when the pointer is on neither of the two. Returning to
        // the target after 100 ms stops it.
        QTest::newRow("card back to target keeps it open") << "enter +300 card leave uncard +100 enter +1000 open";
        QTest::newRow("back on the target within the close delay") << "enter +300 leave +100 enter +1000 open";
        // Hovering the card can keep it open but cannot open it.
        QTest::newRow("a closed card does not open from card hover") << "card +1000 closed";
        // After close the pointer is still on the target, which would normally open the card again
        // after 300 ms. The intent has to remember the close until the target is left.
        QTest::newRow("close holds until the pointer leaves") << "enter +300 close closed +1000 closed leave enter +300 open";
    }
    void hover_card_timing() {
        QFETCH(QString, script);
        HoverIntent intent;
        intent.set_open_delay(300);
        intent.set_close_delay(150);
        // The tooltip test below does not set this and expects a press to hide the tip, so hiding
        // on a press is the default and a hover card has to turn it off.
        intent.set_close_on_press(false);
        run_script(intent, script);
    }

    void tooltip_timing_data() {
        QTest::addColumn<QString>("script");
        // Delays 500 ms to open, none to close; presses hide it.
        QTest::newRow("shows after resting") << "enter +499 closed +1 open";
        // There is no "+N" step between leave and closed, so with a close delay of 0 the tip must
        // close within the call itself and not on the next tick.
        QTest::newRow("hides at once on leave") << "enter +500 open leave closed";
        QTest::newRow("press hides until the pointer leaves") << "enter +500 press closed +2000 closed leave enter +500 open";
        // The press ends the running wait and also blocks a new one while the pointer stays on the
        // target.
        QTest::newRow("press before it shows cancels it") << "enter +100 press +1000 closed";
    }
    void tooltip_timing() {
        QFETCH(QString, script);
        HoverIntent intent;
        intent.set_open_delay(500);
        intent.set_close_delay(0);
        run_script(intent, script);
    }

    void signals_and_disabling() {
        HoverIntent intent;
        auto now = std::chrono::steady_clock::time_point{};
        intent.set_clock([&now] { return now; });
        QSignalSpy opened(&intent, &HoverIntent::opened);
        QSignalSpy closed(&intent, &HoverIntent::closed);
        // No delays are set in this test, so it relies on the default open delay being at most 300
        // ms.
        intent.set_target_hovered(true);
        now += 300ms;
        intent.tick();
        intent.tick();  // a second tick with nothing pending changes nothing
        QCOMPARE(opened.count(), 1);
        // Disabling closes at once, without waiting for the close delay.
        intent.set_enabled(false);
        QVERIFY(!intent.open());
        QCOMPARE(closed.count(), 1);
        // The pointer still counts as being on the target. A second passes to show that a disabled
        // intent does not start waiting again.
        now += 1s;
        intent.tick();
        QVERIFY(!intent.open());
        // Enabled again under a resting pointer: it opens after the delay.
        intent.set_enabled(true);
        // The hover was not reported anew, so the intent must have kept track of it while it was
        // disabled.
        now += 300ms;
        intent.tick();
        QVERIFY(intent.open());
        QCOMPARE(opened.count(), 2);
    }

    // The real clock and timer, without a manual tick.
    void opens_on_its_own_timer() {
        HoverIntent intent;
        intent.set_open_delay(30);
        intent.set_target_hovered(true);
        // Hovering alone must not open it; the 30 ms have to pass first.
        QVERIFY(!intent.open());
        // The 2000 ms are an upper limit for a slow machine; the wait ends as soon as the intent
        // opens.
        QTRY_VERIFY_WITH_TIMEOUT(intent.open(), 2000);
        intent.set_close_delay(30);
        intent.set_target_hovered(false);
        QVERIFY(intent.open());
        QTRY_VERIFY_WITH_TIMEOUT(!intent.open(), 2000);
    }

    // Centred: the target's middle is 150 + 30 = 180, less half of 100 gives x 130, and y is 50 +
    // 20 + 4 = 74. Near the bottom, 284 + 40 would pass the limit of 292, so it flips to 260 - 4 -
    // 40 = 216. At the right edge 325 is cut to 400 - 8 - 100 = 292, and at the left -35 becomes
    // 8. With no room either way, above would be -24, so 274 is pulled up to 300 - 8 - 40 = 252.
    void placement_data() {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QPointF>("expected");
        // A 100 × 40 element, window 400 × 300, gap 4, margin 8.
        QTest::newRow("centred below") << QRectF(150, 50, 60, 20) << true << QPointF(130, 74);
        QTest::newRow("start-aligned below") << QRectF(150, 50, 60, 20) << false << QPointF(150, 74);
        QTest::newRow("flipped above near the bottom") << QRectF(150, 260, 60, 20) << true << QPointF(130, 216);
        QTest::newRow("pushed in from the right edge") << QRectF(360, 50, 30, 20) << true << QPointF(292, 74);
        QTest::newRow("pushed in from the left edge") << QRectF(0, 50, 30, 20) << true << QPointF(8, 74);
        // No room above either: stays below, pushed up inside the window.
        QTest::newRow("no room either way") << QRectF(150, 20, 60, 250) << true << QPointF(130, 252);
    }
    void placement() {
        QFETCH(QRectF, target);
        QFETCH(bool, centred);
        QFETCH(QPointF, expected);
        QCOMPARE(kit::place_below(target, QSizeF(100, 40), QSizeF(400, 300), 4, 8, centred), expected);
    }

    void icon_names_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");  // empty: refused
        QTest::newRow("plain") << "trash" << "trash";
        // The folder and the file ending are taken off, so both ways of writing an icon lead to
        // the same name.
        QTest::newRow("path form") << "icons/circle-check.svg" << "circle-check";
        QTest::newRow("subfolder") << "ai/openai" << "ai/openai";
        QTest::newRow("empty") << "" << "";
        // Names become part of a file path, so steps out of the icon folder and absolute paths are
        // refused.
        QTest::newRow("parent folder") << "../fonts/Onest" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        // The question mark separates the name from the colour in an icon id, so it cannot be part
        // of a name.
        QTest::newRow("query characters") << "trash?x" << "";
    }
    void icon_names() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        const auto got = kit::icon_name(text);
        // A refused name has no value and is turned into an empty string here to fit the table.
        QCOMPARE(got.value_or(QString()), name);
    }

    void icon_ids_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        // "%23" is an encoded "#". The alpha comes last, so FF000080 is red 255 with alpha 0x80 =
        // 128. Qt's own eight-digit form puts the alpha first and would read it differently.
        QTest::newRow("encoded rgba") << "trash?color=%23FF000080" << "trash" << QColor(255, 0, 0, 128);
        QTest::newRow("decoded rgb") << "trash?color=#00ff00" << "trash" << QColor(0, 255, 0);
        QTest::newRow("no colour") << "x" << "x" << QColor(0, 0, 0);
        // A colour that cannot be read counts like a missing one: the icon is drawn in opaque
        // black and its name is kept.
        QTest::newRow("bad colour") << "x?color=%23GG0000" << "x" << QColor(0, 0, 0);
        // Cutting 13 characters removes the start of the URL and leaves the id, which is the part
        // an image provider receives. A change to that prefix in icon_url means changing this
        // number in each test that uses it.
        QTest::newRow("built by icon_url") << kit::icon_url("circle-check", QColor(1, 2, 3, 4)).mid(13)
                                           << "circle-check" << QColor(1, 2, 3, 4);
    }
    void icon_ids() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QColor, color);
        const auto request = kit::parse_icon_id(id);
        QCOMPARE(request.name, name);
        QCOMPARE(request.color.rgba(), color.rgba());
    }

    void icon_is_recoloured_at_its_size() {
        kit::IconProvider provider;
        const QColor red(220, 20, 30);
        QSize size;
        // Converted to a format without premultiplied alpha, so the colour channels can be
        // compared with the requested colour directly.
        const QImage image = provider.requestImage(kit::icon_url("trash", red).mid(13), &size, QSize(48, 48))
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(size, QSize(48, 48));
        QCOMPARE(image.size(), QSize(48, 48));
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) {
                    ++clear;
                } else if (pixel.alpha() == 255) {
                    ++opaque;
                    // Where the stroke covers a pixel fully, the colour must be exact.
                    QCOMPARE(pixel.rgb(), red.rgb());
                } else if (pixel.alpha() >= 64) {
                    // Antialiased edges keep the colour; only the coverage differs (faint pixels
                    // lose too much precision to the premultiplied format to compare).
                    QVERIFY2(qAbs(pixel.red() - red.red()) <= 6 && qAbs(pixel.green() - red.green()) <= 6 &&
                                 qAbs(pixel.blue() - red.blue()) <= 6,
                             qPrintable(pixel.name(QColor::HexArgb)));
                }
            }
        }
        // A stroke icon: some of it drawn, most of it empty.
        QVERIFY2(opaque > 50, qPrintable(QString::number(opaque)));
        // The background must stay transparent. A renderer that filled the whole square would pass
        // the colour checks above but fail here.
        QVERIFY(clear > opaque);

        // A translucent colour keeps its alpha.
        const QImage faint = kit::render_icon("trash", QColor(0, 0, 255, 100), QSize(48, 48));
        // Looks for the strongest pixel. Full coverage keeps the requested alpha of 100; a value
        // of 255 would mean the alpha was lost, and a lower one that it was applied twice.
        int top_alpha = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) top_alpha = qMax(top_alpha, qAlpha(faint.pixel(x, y)));
        QCOMPARE(top_alpha, 100);
    }

    void icon_sizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("drawn");
        // An empty QSize is what a provider gets when QML asks for no size; the icon's own 24 by
        // 24 is used then.
        QTest::newRow("own size") << "trash" << QSize() << QSize(24, 24) << true;
        QTest::newRow("device pixels") << "trash" << QSize(32, 32) << QSize(32, 32) << true;
        // A height of 0 means it was not given, and it is taken from the width.
        QTest::newRow("width only") << "trash" << QSize(40, 0) << QSize(40, 40) << true;
        // An unknown or refused name gives a transparent image of the expected size, not a null
        // image, so callers need no special case.
        QTest::newRow("unknown name") << "no-such-icon" << QSize(20, 20) << QSize(20, 20) << false;
        QTest::newRow("unknown, no size") << "no-such-icon" << QSize() << QSize(24, 24) << false;
        QTest::newRow("outside the folder") << "../icons/trash" << QSize(20, 20) << QSize(20, 20) << false;
    }
    void icon_sizes() {
        QFETCH(QString, name);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QFETCH(bool, drawn);
        kit::IconProvider provider;
        QSize size;
        const QImage image = provider.requestImage(kit::icon_url(name, Qt::black).mid(13), &size, requested);
        QCOMPARE(size, expected);
        QCOMPARE(image.size(), expected);
        bool any = false;
        // Stops at the first pixel that is not fully transparent; one is enough to show that
        // something was drawn.
        for (int y = 0; y < image.height() && !any; ++y)
            for (int x = 0; x < image.width() && !any; ++x) any = qAlpha(image.pixel(x, y)) > 0;
        QCOMPARE(any, drawn);
    }

    // The cache is keyed by colour too: a second colour is not served the first one's pixels.
    void icon_cache_keeps_colours_apart() {
        kit::IconProvider provider;
        QSize size;
        const QImage red = provider.requestImage(kit::icon_url("x", Qt::red).mid(13), &size, QSize(24, 24));
        const QImage again = provider.requestImage(kit::icon_url("x", Qt::red).mid(13), &size, QSize(24, 24));
        // Name and size are the same as before, so the colour is the one thing that can keep the
        // entries apart.
        const QImage blue = provider.requestImage(kit::icon_url("x", Qt::blue).mid(13), &size, QSize(24, 24));
        QCOMPARE(again, red);
        QVERIFY(blue != red);
    }

    void tooltip_texts_follow_the_language() {
        // Connected before the language changes. Exactly one signal is expected, the one from
        // notify_changed, so setting the locale must not send one by itself.
        QSignalSpy changed(Tooltips::instance(), &Tooltips::changed);
        i18n::set_current_locale("en");
        QCOMPARE(Tooltips::instance()->profile(), QStringLiteral("Profile"));
        QCOMPARE(tooltips::zen_open_properties(), QStringLiteral("Open the task's properties"));
        i18n::set_current_locale("ru");
        I18n::instance()->notify_changed();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Tooltips::instance()->profile(), QStringLiteral("Профиль"));
        QCOMPARE(tooltips::zen_open_properties(), QStringLiteral("Открыть свойства задачи"));
        // Every text is a translation, never the key itself.
        for (const QString& text : {tooltips::remove_filter(), tooltips::done_mark()})
            QVERIFY2(!text.contains(u'.') || text.contains(u' '), qPrintable(text));
        // The locale outlasts this test, so it is put back for whatever runs next.
        i18n::set_current_locale("en");
    }
};

QTEST_MAIN(KitControlsLogicTest)
#include "logic_test.moc"
