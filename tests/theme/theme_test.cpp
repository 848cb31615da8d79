// The theme as QML reads it: colours, text styles, texts and pictures are properties that follow
// the mode, the scale, low-vision mode and the language without any extra argument; a key that
// names nothing is reported by name; and a window that follows the desktop turns dark when the
// desktop portal says so, without a restart (screenshots before and after under the build tree).

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/theme.h"
#include "kit/theme_portal.h"
#include "kit/theme_qml.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace {

// Reads the theme through QML bindings and from C++ while the tests switch mode, scale, contrast
// and language. Those settings belong to the whole process, so cleanup puts them back after each
// test function. Reports of unknown keys go to one list shared by the file, but only while a
// RecordUnknownKeys object lives. The last test starts a small portal program, drives it by lines
// on its standard input and compares window pixels with the theme's colours.
QStringList reported;
void record(const QString& warning) { reported << warning; }

// Swaps the test-failing observer for one that records, for the cases that ask for a report.
class RecordUnknownKeys {
public:
    // Setting an observer returns the one it replaces, which is kept for the destructor. The
    // shared list is emptied, so each recording starts from nothing.
    RecordUnknownKeys() : previous_(kit::set_unknown_key_observer(&record)) { reported.clear(); }
    // Runs also when a failed QCOMPARE returns early from the test function, so the former
    // observer is back for the next one.
    ~RecordUnknownKeys() { kit::set_unknown_key_observer(previous_); }

private:
    kit::UnknownKeyObserver previous_;
};

// One property for each way a view reads the theme: a dotted key, a quoted key (needed when the
// key itself holds a dot), a function call and a font. They are plain bindings, so a value changes
// only if the theme notifies QML of the change.
constexpr const char* bindings = R"(
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
QtObject {
    property color background: Kit.Theme.colors.background
    property color muted: Kit.Theme.colors["muted.foreground"]
    property color faint_ring: Kit.Theme.with_opacity(Kit.Theme.colors.ring, 0.5)
    property font heading: Kit.Theme.fonts.heading
    property font display: Kit.Theme.fonts.display
    property real display_line: Kit.Theme.fonts.display_line_height
    property string picture: Appearance.pictures.mascot_parcel
    property string mascot: Appearance.pictures["error_lost"]
    property color green: Appearance.green
    property string title: I18n.texts["auth.sign_in"]
    property string waiting: I18n.fill(I18n.texts["auth.waiting"], { code: "AB-1" })
    property string tasks: I18n.plural({ one: "%{n} task", other: "%{n} tasks" }, 3)
})";

// The column starts at 24, 24, which leaves the window's corner as bare theme background for the
// pixel checks of the portal test.
constexpr const char* scene = R"(
import QtQuick
import Vuro.Kit as Kit
Window {
    width: 420
    height: 260
    color: Kit.Theme.colors.background
    Column {
        x: 24; y: 24
        spacing: 12
        Kit.Label { text: "Sprint board"; style: Kit.Theme.fonts.heading }
        Kit.Label { text: "Cards follow the desktop's light or dark scheme"; muted: true; style: Kit.Theme.fonts.small }
        Row {
            spacing: 12
            Kit.Button { text: "Create task"; emphasised: true }
            Kit.Button { text: "Later" }
        }
        Kit.TextInput { width: 300; placeholder: "Column name" }
        Kit.Switch { text: "Show done tasks"; checked: true }
    }
})";

// Returns the root object, owned by the caller, or null after writing the QML errors as a warning.
// The component may go at the end, as the object does not need it. Callers declare the engine
// first, so that it outlives the object.
std::unique_ptr<QObject> create(QQmlEngine& engine, const char* source) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object) qWarning().noquote() << component.errorString();
    return object;
}

// Delivers the portal's signals sent so far: a call to the portal is answered after them, and
// they wait as events until the loop runs.
void settle() {
    kit::desktop_prefers_dark();
    QCoreApplication::processEvents();
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Comes before appearance::init, so the private configuration is in place before the theme
        // is set up and before a test changes a setting.
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    // Qt Test calls this after each test function and each data row, failed ones too, so no test
    // depends on the settings the one before it left.
    void cleanup() {
        appearance::set_low_vision(false);
        appearance::set_interface_scale(100);
        appearance::set_theme("light");
        prefs::set_language("en");
    }

    // The object is made once. Each step changes a setting and reads the same properties again, so
    // a binding that was not notified keeps its old value and fails the comparison.
    void values_follow_the_theme_the_scale_and_the_language() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        appearance::set_theme("light");
        auto object = create(engine, bindings);
        QVERIFY(object);
        auto& theme = kit::Theme::instance();
        auto colour = [&](const char* name) { return object->property(name).value<QColor>(); };
        auto font = [&](const char* name) { return object->property(name).value<QFont>(); };

        QCOMPARE(colour("background"), QColor(0xFB, 0xFB, 0xFC));
        QCOMPARE(colour("muted"), QColor(0x54, 0x5C, 0x6B));
        // Scales the colour's own alpha and does not replace it. The ring colours here are opaque,
        // so 1.0 becomes 0.5.
        auto half = [](QColor colour) {
            colour.setAlphaF(colour.alphaF() * 0.5f);
            return colour;
        };
        QCOMPARE(colour("faint_ring"), half(QColor(0x2C, 0x56, 0xE0)));
        // The green is entry 3 of the palette, whose argument is false for the light theme and
        // true for the dark one.
        QCOMPARE(colour("green"), appearance::palette(false)[3]);
        QCOMPARE(object->property("picture").toString(), QStringLiteral("qrc:/vuro/images/mascot_parcel.png"));
        QCOMPARE(object->property("mascot").toString(), QStringLiteral("qrc:/vuro/images/mascot/error_lost.webp"));
        QCOMPARE(font("heading").family(), QStringLiteral("Onest"));
        QCOMPARE(font("heading").pixelSize(), 18);
        QCOMPARE(font("heading").weight(), QFont::DemiBold);
        QCOMPARE(font("display").family(), QStringLiteral("Unbounded"));
        QCOMPARE(font("display").pixelSize(), 30);
        QCOMPARE(object->property("display_line").toDouble(), 38.0);
        QCOMPARE(object->property("title").toString(), QStringLiteral("Sign in in the browser"));
        QCOMPARE(object->property("tasks").toString(), QStringLiteral("3 tasks"));

        appearance::set_theme("dark");
        QCOMPARE(colour("background"), QColor(0x1B, 0x1E, 0x25));
        QCOMPARE(colour("background"), theme.color(QStringLiteral("background")));
        QCOMPARE(colour("faint_ring"), half(QColor(0x8A, 0xA8, 0xFF)));
        QCOMPARE(colour("green"), appearance::palette(true)[3]);
        // Dark pictures carry _dark before the extension, PNG and WebP alike: mascot_parcel.png
        // becomes mascot_parcel_dark.png.
        QCOMPARE(object->property("picture").toString(), QStringLiteral("qrc:/vuro/images/mascot_parcel_dark.png"));
        QCOMPARE(object->property("mascot").toString(), QStringLiteral("qrc:/vuro/images/mascot/error_lost_dark.webp"));

        // At 1.5 times, the heading goes from 18 to 27 pixels, the display font from 30 to 45 and
        // its line height from 38 to 57.
        appearance::set_interface_scale(150);
        QCOMPARE(font("heading").pixelSize(), 27);
        QCOMPARE(font("display").pixelSize(), 45);
        QCOMPARE(object->property("display_line").toDouble(), 57.0);

        // Low vision: high-contrast text, white in the dark theme.
        appearance::set_low_vision(true);
        // QColor keeps alpha finer than 8 bits, so the expected colour is made from the fraction
        // 0.82 and not from a rounded byte.
        QColor contrast(255, 255, 255);
        contrast.setAlphaF(0.82f);
        QCOMPARE(colour("muted"), contrast);
        appearance::set_low_vision(false);
        // The theme is still dark here, so the dark theme's own muted colour has to return, not
        // the light one.
        QCOMPARE(colour("muted"), QColor(0xAA, 0xB2, 0xC0));

        // The title is a plain lookup while the other text goes through fill, so both kinds of
        // binding have to follow the language, and the code AB-1 has to be filled in again.
        prefs::set_language("ru");
        QCOMPARE(object->property("title").toString(), QStringLiteral("Войти через браузер"));
        QCOMPARE(object->property("waiting").toString(), QStringLiteral("Подтвердите вход в браузере. Код: AB-1"));
    }

    // Each row holds a bad binding, the exact warning it causes and the value QML gets instead:
    // magenta for a colour, the key itself for a text or a plural, an empty string for a picture.
    void unknown_keys_are_reported_by_name_data() {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("colour") << QStringLiteral("property color value: Kit.Theme.colors[\"text.mutd\"]")
                                << QStringLiteral("unknown colour key \"text.mutd\"") << QVariant(QColor(255, 0, 255));
        QTest::newRow("colour by name") << QStringLiteral("property color value: Kit.Theme.colors.backgrund")
                                        << QStringLiteral("unknown colour key \"backgrund\"") << QVariant(QColor(255, 0, 255));
        QTest::newRow("text") << QStringLiteral("property string value: I18n.texts[\"auth.sign_inn\"]")
                              << QStringLiteral("unknown text key \"auth.sign_inn\"") << QVariant(QStringLiteral("auth.sign_inn"));
        QTest::newRow("plural") << QStringLiteral("property string value: I18n.plurals[\"projects.taskz\"]")
                                << QStringLiteral("unknown text key \"projects.taskz\"") << QVariant(QStringLiteral("projects.taskz"));
        QTest::newRow("picture") << QStringLiteral("property string value: Appearance.pictures.mascot_parcell")
                                 << QStringLiteral("unknown picture key \"mascot_parcell\"") << QVariant(QString());
    }

    void unknown_keys_are_reported_by_name() {
        QFETCH(QString, binding);
        QFETCH(QString, warning);
        QFETCH(QVariant, value);
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Each row gets a document of its own with a single property, so a report can come from
        // that binding alone.
        const QByteArray source =
            "import QtQuick\nimport Vuro.Kit as Kit\nimport Vuro.App\nQtObject {\n" + binding.toUtf8() + "\n}\n";
        RecordUnknownKeys recording;
        // Has to be set before the object is made, because the bindings are evaluated during
        // creation. Qt Test also fails the function if the message never comes, so the log is
        // checked as well as the observer.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        auto object = create(engine, source.constData());
        QVERIFY(object);
        // The warning must be there once and alone; a key reported twice for one read would fail
        // too.
        QCOMPARE(reported, QStringList{warning});
        QCOMPARE(object->property("value"), value);
    }

    // Every style of the table reaches QML under its own name, and every font QML reads is a style
    // of the table, in its family and weight, at the whole pixels cut from the size times the
    // scale (never a pixel less for the float's error: 10 × 0.9 is 9), the size it is drawn at.
    void every_text_style_is_a_property_of_the_same_name() {
        RecordUnknownKeys recording;
        kit::TextStyles styles;
        const QMetaObject* meta = styles.metaObject();
        QStringList properties;
        // Starting at propertyOffset skips what QObject declares, and the type test leaves out
        // properties that are not fonts, such as the display line height.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).metaType() == QMetaType::fromType<QFont>())
                properties << QString::fromLatin1(meta->property(i).name());
        QStringList table;
        for (const kit::TextStyle& style : kit::text_styles())
            table << QString::fromUtf8(style.name.data(), qsizetype(style.name.size()));
        // The order of declaration and the order of the table need not agree. Comparing whole
        // sorted lists finds a name missing on either side.
        properties.sort();
        table.sort();
        QCOMPARE(properties, table);
        for (const std::uint32_t percent : {90u, 100u, 110u, 125u, 150u}) {
            appearance::set_interface_scale(percent);
            const double scale = kit::Theme::instance().scale();
            // A scale such as 0.9 has no exact binary form, so it is compared within a tolerance.
            QVERIFY(std::abs(scale - percent / 100.0) < 1e-6);
            for (const kit::TextStyle& style : kit::text_styles()) {
                const QFont font = styles.property(style.name.data()).value<QFont>();
                // The expected size comes from the whole percent, and 1e-9 lifts a product that
                // falls just under a whole number before it is cut. A size of 13.5 at 150 percent
                // is 20.25 and gives 20.
                QCOMPARE(font.pixelSize(), int(std::floor(style.size * percent / 100.0 + 1e-9)));
                // Cutting may lose part of a pixel but never a whole one.
                QVERIFY2(style.size * scale - font.pixelSize() < 1, style.name.data());
                // QFontInfo describes the font Qt really matched, so a size changed during
                // matching would show here.
                QCOMPARE(QFontInfo(font).pixelSize(), font.pixelSize());
                QCOMPARE(font.weight(), style.weight);
                // The mono flag is asked before the display flag; a style with neither takes the
                // theme's ordinary family.
                QCOMPARE(font.family(), style.mono ? kit::Theme::instance().mono_family() : style.display
                                            ? QStringLiteral("Unbounded") : kit::Theme::instance().font_family());
            }
        }
        // Neither the property reads nor the theme lookups above may have asked for an unknown
        // key.
        QCOMPARE(reported, QStringList{});
    }

    // Half-pixel styles in a window: the label draws at the whole pixels of the size times the
    // scale, and is as wide as C++ measures the theme's font.
    void half_pixel_styles_draw_at_whole_pixels() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Object names equal the style keys, so one string finds both the label and the theme's
        // font. NoWrap keeps the text on one line, which makes the implicit width comparable with
        // the measured advance.
        auto window = create(engine, R"(
import QtQuick
import Vuro.Kit as Kit
Window {
    width: 400; height: 200
    Column {
        Kit.Label { objectName: "card_title"; text: "Write the release notes"; wrapMode: Text.NoWrap; style: Kit.Theme.fonts.card_title }
        Kit.Label { objectName: "row_title"; text: "Write the release notes"; wrapMode: Text.NoWrap; style: Kit.Theme.fonts.row_title }
        Kit.Label { objectName: "detail"; text: "Write the release notes"; wrapMode: Text.NoWrap; style: Kit.Theme.fonts.detail }
        Kit.Label { objectName: "hint"; text: "Write the release notes"; wrapMode: Text.NoWrap; style: Kit.Theme.fonts.hint }
    }
})");
        QVERIFY(window);
        struct Case { const char* style; std::uint32_t scale; int drawn; };
        // The scale has to apply to the uncut size. A row title draws at 13 pixels at 100 percent,
        // and 13 times 1.5 would be cut to 19, yet 20 is expected. In the same way a hint of 11
        // would give 16 and not 17.
        for (const Case& c : {Case{"card_title", 100, 14}, Case{"row_title", 100, 13}, Case{"detail", 100, 12},
                              Case{"hint", 100, 11}, Case{"card_title", 150, 21}, Case{"row_title", 150, 20},
                              Case{"detail", 150, 18}, Case{"hint", 150, 17}, Case{"detail", 125, 15}}) {
            // The labels stay the same objects throughout, so the new scale has to reach them
            // through their bindings.
            appearance::set_interface_scale(c.scale);
            auto* label = window->findChild<QQuickItem*>(QString::fromLatin1(c.style));
            QVERIFY(label);
            const QFont drawn = label->property("font").value<QFont>();
            QCOMPARE(QFontInfo(drawn).pixelSize(), c.drawn);
            const QFont theme = kit::Theme::instance().font(c.style);
            const qreal measured = QFontMetricsF(theme).horizontalAdvance(label->property("text").toString());
            // The width may settle a little after the font changes, so it is retried. Less than a
            // pixel of difference allows for rounding.
            QTRY_VERIFY2(std::abs(label->implicitWidth() - measured) < 1, c.style);
        }
    }

    void unknown_keys_from_cpp_are_reported() {
        RecordUnknownKeys recording;
        QTest::ignoreMessage(QtWarningMsg, "unknown colour key \"no.such\"");
        // C++ gets a transparent colour for an unknown key, where a QML binding gets magenta.
        QCOMPARE(kit::Theme::instance().color(QStringLiteral("no.such")), QColor(Qt::transparent));
        QTest::ignoreMessage(QtWarningMsg, "unknown text style key \"huge\"");
        // An unknown style falls back to the size of the body style, and asking for body itself
        // adds no report.
        QCOMPARE(kit::Theme::instance().font("huge").pixelSize(), kit::Theme::instance().font("body").pixelSize());
        // The brackets around the list keep the macro from splitting it at its comma. Reports come
        // in the order of the calls.
        QCOMPARE(reported, (QStringList{QStringLiteral("unknown colour key \"no.such\""),
                                        QStringLiteral("unknown text style key \"huge\"")}));
    }

    // Takes one window through a desktop without a portal, one with no preference, then dark, then
    // light, and at last a theme set by hand. The portal program emits its signal before it
    // answers ok, so after each answer the change is already on its way.
    void the_window_turns_dark_when_the_desktop_does() {
        // appearance::init already follows the portal; it is not there yet, so the desktop is light.
        appearance::set_theme("system");
        QVERIFY(!kit::Theme::instance().dark());

        QProcess portal;
        // The program is looked for beside the test's own executable.
        portal.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/theme_fake_portal"));
        portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal.start();
        QVERIFY2(portal.waitForStarted(), qPrintable(portal.errorString()));
        // Blocks on the pipe, up to ten seconds for each wait, without running the event loop.
        // Portal signals therefore stay queued until a later retry or settle lets them through.
        auto wait_line = [&](const char* expected) {
            while (!portal.canReadLine())
                if (!portal.waitForReadyRead(10000)) return false;
            return portal.readLine().trimmed() == expected;
        };
        QVERIFY(wait_line("ready"));
        // The portal starts with scheme 0, which is no preference, so a running portal alone does
        // not make the desktop dark.
        QVERIFY(!kit::desktop_prefers_dark());

        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Ownership passes through the cast into the new pointer, and the check below catches a
        // root object that is not a window.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(create(engine, scene).release()));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const QColor light = kit::Theme::instance().color(QStringLiteral("background"));
        // Takes a fresh picture on each call, so a retried comparison can wait until the new
        // colour has been painted.
        auto corner = [&] { return window->grabWindow().pixelColor(4, 4); };
        QTRY_COMPARE(corner(), light);
        QVERIFY(window->grabWindow().save(test_support::shot_path(QStringLiteral("theme-desktop_light.png"))));

        // Other settings, even dark ones, are not the colour scheme.
        portal.write("noise\n");
        QVERIFY(wait_line("ok"));
        // That nothing changed cannot be waited for. The signals are delivered first, or the check
        // would pass merely because they were still queued.
        settle();
        QVERIFY(!kit::Theme::instance().dark());

        // In the portal's setting, 1 asks for dark and 2 for light.
        portal.write("scheme 1\n");
        QVERIFY(wait_line("ok"));
        QTRY_VERIFY(kit::Theme::instance().dark());
        const QColor dark = kit::Theme::instance().color(QStringLiteral("background"));
        // With equal colours the pixel comparison below would pass without any change on screen.
        QVERIFY(dark != light);
        QTRY_COMPARE(corner(), dark);
        QVERIFY(kit::desktop_prefers_dark());
        QVERIFY(window->grabWindow().save(test_support::shot_path(QStringLiteral("theme-desktop_dark.png"))));

        // Light again when the desktop is.
        portal.write("scheme 2\n");
        QVERIFY(wait_line("ok"));
        QTRY_COMPARE(corner(), light);

        // A theme the user chose does not follow the desktop.
        appearance::set_theme("dark");
        // The desktop already prefers light, so this signal contradicts the chosen dark theme and
        // must not win over it.
        portal.write("scheme 2\n");
        QVERIFY(wait_line("ok"));
        settle();
        QVERIFY(kit::Theme::instance().dark());
        QCOMPARE(corner(), dark);
        // No new signal is sent here: going back to the system theme must itself take up the
        // desktop's present value, light.
        appearance::set_theme("system");
        QTRY_COMPARE(corner(), light);

        // End of input makes the portal program quit by itself. Waiting for it matters because
        // QProcess kills a program that still runs when it is destroyed.
        portal.closeWriteChannel();
        QVERIFY(portal.waitForFinished(10000));
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
