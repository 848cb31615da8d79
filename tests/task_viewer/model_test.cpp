// The viewer's model without a window: moving between attachments, zoom and pan from keys,
// wheel, double clicks and drags, the text reads, the file actions and deleting, over a real
// attachment cache in a temporary folder (files put there are served from disk; anything else
// is asked of a local server).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "attachment_cache/mod.h"
#include "i18n.h"
#include "kit/layers.h"
#include "rich_text/editor_view.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"
#include "support/wait.h"
#include "task/viewer/mod.h"
#include "task_viewer/viewer_fixture.h"

using attachment_cache::AttachmentVariant;
using task::viewer::AttachmentViewer;
using task::viewer::BusyAction;
using task::viewer::TextStatus;
using task_viewer_test::Fixture;
using test_support::wait_until;
namespace fs = std::filesystem;


// The third of three files has the id "f2", so the viewer opens at index 2. An id that is not in
// the list falls back to index 0 instead of failing.
TEST(AttachmentViewerModel, OpensAtTheGivenIdOrTheFirst) {
    Fixture f;
    EXPECT_EQ(f.viewer(f.files(3), "f2")->index(), 2);
    EXPECT_EQ(f.viewer(f.files(3), "missing")->index(), 0);
    // With an empty list no file is current, even though an id was given. The calls below must
    // each return without reaching for a current file: no action becomes busy and no entry for a
    // text is made.
    auto empty = f.viewer({}, "f0");
    EXPECT_FALSE(empty->has_current());
    empty->next();
    empty->last();
    empty->save();
    empty->open_outside();
    empty->load_text();
    EXPECT_EQ(empty->busy(), BusyAction::None);
    EXPECT_TRUE(empty->texts().empty());
}

// Four files opened at "f1" start at index 1. Stepping and selecting share one rule: a move to
// another file puts the zoom back to 1, and a move that leads nowhere changes nothing.
TEST(AttachmentViewerModel, StepsStopAtBothEndsAndResetTheZoom) {
    Fixture f;
    auto v = f.viewer(f.files(4), "f1");
    // The zoom is moved off 1 first, as otherwise neither a kept zoom nor a reset one could be
    // told apart below.
    v->zoom_by(1.25);
    v->select(1);  // the current one: nothing, the zoom stays
    EXPECT_FLOAT_EQ(v->zoom(), 1.25f);
    v->next();
    EXPECT_EQ(v->index(), 2);
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);
    v->last();
    EXPECT_EQ(v->index(), 3);
    // Index 3 is the last of four: the step stays there and does not wrap round to 0.
    v->next();
    EXPECT_EQ(v->index(), 3);
    v->first();
    EXPECT_EQ(v->index(), 0);
    v->previous();
    EXPECT_EQ(v->index(), 0);
    // An index past the end is ignored, not cut to the last file: the viewer stays at 0 and does
    // not jump to 3.
    v->select(9);
    EXPECT_EQ(v->index(), 0);
    // The position is counted from 1 for the user, so index 0 of four reads "1 of 4". A single
    // file leaves the position out and shows the size alone.
    EXPECT_EQ(v->subtitle().toStdString(), "10 B · 1 of 4");
    EXPECT_EQ(f.viewer(f.files(1))->subtitle().toStdString(), "10 B");
}

// The numbers given to press are the point and the click count; those given to move are the point
// and whether the button is still held. Zoom stays within 1 and 8, and the pan has a meaning only
// above 1.
TEST(AttachmentViewerModel, WheelDoubleClickAndDragZoomAndPan) {
    Fixture f;
    auto v = f.viewer({f.picture("p", 10)});
    v->press({10, 10}, 1);
    v->move({40, 0}, true);
    EXPECT_EQ(v->pan(), QPointF(0, 0));  // no drag at zoom 1
    // A delta of 1 already makes the whole step to 1.15, as a full notch of 120 does: the sign
    // picks the direction and the size does not scale the step. The step back ends at 1.0, and a
    // delta of 0 is no step at all.
    v->wheel(1, true);
    EXPECT_FLOAT_EQ(v->zoom(), 1.15f);
    v->wheel(-120, false);
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);
    v->wheel(0, true);
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);

    // A double click at zoom 1 goes to 2; the same double click above 1 fits the picture again, as
    // the end of this test shows.
    v->press({5, 5}, 2);
    EXPECT_FLOAT_EQ(v->zoom(), 2.0f);
    // The pan follows the pointer's distance from where the drag began, not the sum of the moves.
    // From (100, 100) to (130, 90) is (30, -10), while adding up both moves would give (40, -15).
    v->press({100, 100}, 1);
    EXPECT_TRUE(v->dragging());
    v->move({110, 95}, true);
    v->move({130, 90}, true);
    v->move({200, 200}, false);  // the button is no longer held: nothing
    v->release();
    EXPECT_FALSE(v->dragging());
    EXPECT_EQ(v->pan(), QPointF(30, -10));
    // The fourth step would give 0.8192, which is below the floor and becomes 1.0. Coming back to
    // 1 clears the pan too, or the fitted picture would sit off its place.
    for (int i = 0; i < 4; ++i) v->zoom_by(0.8);  // 1.6, 1.28, 1.024, then 1.0
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);
    EXPECT_EQ(v->pan(), QPointF(0, 0));

    // Nine steps of 1.25 give about 7.45 and the tenth would pass 9, so the cap of 8 is reached
    // halfway through the loop. The wheel must respect the same cap.
    for (int i = 0; i < 20; ++i) v->zoom_by(1.25);
    v->wheel(1, true);
    EXPECT_FLOAT_EQ(v->zoom(), 8.0f);
    // At the cap the first step changes nothing, 0.8 leads to 6.4, and the next step lands on 8
    // again. Steps refused at the cap are not stored up, so one step out is felt at once.
    v->zoom_by(1.25);
    v->zoom_by(0.8);
    v->zoom_by(1.25);
    v->zoom_by(1.25);
    v->press({1, 1}, 2);  // above 1: fits back
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);
    EXPECT_EQ(v->pan(), QPointF(0, 0));
}

// Two sizes one byte apart stand on either side of the limit: 5,242,880 is exactly 5 times 1024
// times 1024 and still gets the original, one byte more gets a smaller form first.
TEST(AttachmentViewerModel, ChoosesThePictureFormFromTheSizeLimitZoomAndRequest) {
    Fixture f;
    const auto small = f.picture("small", 5'242'880);
    const auto large = f.picture("large", 5'242'881);
    // Both forms of both pictures are in the cache, so what is shown depends on the rules under
    // test and not on what happens to be stored.
    for (const auto& a : {small, large}) {
        f.store(a, AttachmentVariant::Original, "o");
        f.store(a, AttachmentVariant::Screen, "s");
    }
    auto v = f.viewer({small, large});
    // Gives the path at which the cache keeps the original, to compare with the first source. The
    // result is dereferenced unchecked, so this is only for a picture whose original was stored
    // above.
    const auto original = [&](const sdk::TaskAttachment& a) {
        return QString::fromStdString(
            attachment_cache::store::variant_path(f.root, a.id, AttachmentVariant::Original, a.filename)->string());
    };
    EXPECT_EQ(v->picture_sources().value(0), original(small));
    EXPECT_FALSE(v->offers_original());
    v->next();
    // Needed before the inequality: value(0) of an empty list is an empty string, which also
    // differs from the original's path and would let the check pass with no picture at all.
    ASSERT_FALSE(v->picture_sources().isEmpty());
    EXPECT_NE(v->picture_sources().value(0), original(large));
    EXPECT_TRUE(v->offers_original());
    // Zooming in asks for more detail than the smaller form has, so the original comes first while
    // the zoom is above 1. Fitting again goes back to the smaller form.
    v->zoom_by(1.25);
    EXPECT_EQ(v->picture_sources().value(0), original(large));
    v->fit();
    EXPECT_NE(v->picture_sources().value(0), original(large));
    // A request for the original holds at zoom 1 as well, and there is then nothing left to offer.
    // It is remembered for that file: stepping away and back still shows the original.
    v->ask_original();
    EXPECT_EQ(v->picture_sources().value(0), original(large));
    EXPECT_FALSE(v->offers_original());
    v->previous();
    v->next();
    EXPECT_EQ(v->picture_sources().value(0), original(large));

    // With a limit of 0 even the small picture starts with another form than its original. A new
    // viewer is opened after the change so that the new limit applies from its start.
    f.auto_original_mb = 0;
    auto strict = f.viewer({small});
    EXPECT_NE(strict->picture_sources().value(0), original(small));
}

// Texts are kept by attachment id, each with its own status, so a read can finish for a file that
// is no longer the current one. The three files cover plain text, Markdown and a failed read.
TEST(AttachmentViewerModel, ReadsATextOnceAndKeepsAFailureForItsLife) {
    Fixture f;
    const auto text = f.file("t", "notes.txt", "text/plain");
    const auto markdown = f.file("m", "README.md");
    const auto missing = f.file("x", "gone.log");  // the server has no original
    f.store(text, AttachmentVariant::Original, "{\"a\":1}");
    f.store(markdown, AttachmentVariant::Original, "# Title\n\nBody");
    auto v = f.viewer({text, markdown, missing});
    // The first file's read is asked for here. The later ones are started by stepping alone: no
    // further load_text comes before the waits on "m" and "x".
    v->load_text();
    ASSERT_TRUE(wait_until([&] { return v->texts().at("t").status == TextStatus::Loaded; }));
    EXPECT_EQ(v->texts().at("t").text, "{\"a\":1}");
    // Only Markdown gets an editor for its formatted view; a plain text has its characters and a
    // null editor.
    EXPECT_EQ(v->texts().at("t").markdown, nullptr);

    v->next();
    v->previous();  // back while the Markdown read may still run
    v->next();
    ASSERT_TRUE(wait_until([&] { return v->texts().at("m").status == TextStatus::Loaded; }));
    EXPECT_NE(v->texts().at("m").markdown, nullptr);
    // The editor the window shows must be the very object held in the entry of the current file,
    // not a second one made from the same text.
    EXPECT_EQ(v->markdown_editor(), static_cast<QObject*>(v->texts().at("m").markdown.data()));

    v->next();
    ASSERT_TRUE(wait_until([&] { return v->texts().at("x").status == TextStatus::Failed; }));
    // The count is taken once the failure is known. If coming back or calling load_text tried the
    // read again, the server would see a further request and the numbers would differ.
    const int requests = f.server.request_count();
    v->previous();
    v->next();
    v->load_text();
    EXPECT_EQ(v->texts().at("x").status, TextStatus::Failed);
    EXPECT_EQ(f.server.request_count(), requests);
}

// One busy state guards both saving and opening outside. Whichever action starts first holds it
// until it is done, and a call made meanwhile is dropped, not queued.
TEST(AttachmentViewerModel, SavesOnceIntoDownloadsAndRefusesASecondActionMeanwhile) {
    Fixture f;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());  // no user-dirs.dirs: home itself
    const auto a = f.file("r", "report.pdf");
    f.store(a, AttachmentVariant::Original, "pdf bytes");
    auto v = f.viewer({a});
    // The toasts belong to the whole program and may hold some from earlier tests. Counting from
    // here makes this number also the index of the next toast to come.
    const int toasts = kit::Toasts::instance().count();
    // The three calls follow each other with no event loop in between, so the first is still under
    // way when the others come. A second save that ran would have left "report (1).pdf", and the
    // open would have filled the list of opened files.
    v->save();
    v->save();
    v->open_outside();
    EXPECT_EQ(v->busy(), BusyAction::Saving);
    ASSERT_TRUE(wait_until([&] { return v->busy() == BusyAction::None; }));
    const fs::path saved = fs::path(home.path().toStdString()) / "report.pdf";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(fs::path(home.path().toStdString()) / "report (1).pdf"));
    EXPECT_TRUE(f.opened_files.empty());
    ASSERT_EQ(kit::Toasts::instance().count(), toasts + 1);
    EXPECT_EQ(kit::Toasts::instance().at(toasts).action_id, "viewer-show-folder");
}

// The opener is handed the cached original itself, under the path the store gave. No copy is made
// for it first.
TEST(AttachmentViewerModel, OpensTheOriginalOutsideAndReportsARefusal) {
    Fixture f;
    const auto a = f.file("o", "clip.mov", "video/quicktime");
    const auto path = f.store(a, AttachmentVariant::Original, "movie");
    auto v = f.viewer({a});
    v->open_outside();
    ASSERT_TRUE(wait_until([&] { return v->busy() == BusyAction::None; }));
    ASSERT_EQ(f.opened_files, std::vector<std::string>{path.string()});

    // The same viewer is used again, so this also shows that a finished open leaves it free for
    // the next. A refusal by the opener ends the action all the same and adds one toast.
    f.opener_works = false;
    const int toasts = kit::Toasts::instance().count();
    v->open_outside();
    ASSERT_TRUE(wait_until([&] { return v->busy() == BusyAction::None; }));
    EXPECT_EQ(kit::Toasts::instance().count(), toasts + 1);
}

namespace {

// Sets (or, given nothing, unsets) an environment variable for one test and puts it back after.
class EnvSetting {
public:
    // The old value is noted only when the variable is set. That keeps a variable that was unset
    // apart from one set to an empty value, and the destructor can put back either state.
    EnvSetting(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    ~EnvSetting() {
        if (saved_) qputenv(name_, *saved_);
        else qunsetenv(name_);
    }
    // A copy would put the old value back a second time, and possibly while the other object's
    // setting should still hold.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    // The pointer is kept, not the characters, so the name must outlive the object. The tests pass
    // string literals.
    const char* name_;
    // Empty means that the variable was not set before.
    std::optional<QByteArray> saved_;
};

}  // namespace

// Every way a save or an open outside fails: the report line names the action and what failed,
// the error toast says it in the user's words, and the viewer is free for the next action.
TEST(AttachmentViewerModel, AFailedSaveOrOpenIsReportedAndToastedInItsOwnWords) {
    enum class Action { Save, Open };
    // NoOriginal leaves the cache empty, so the file has to come from the server. NoFolder unsets
    // both variables from which a Downloads folder could be found. MissingDownloads names a folder
    // that is not created. OpenerRefuses has the file ready but no application for it.
    enum class Setup { NoOriginal, NoFolder, MissingDownloads, OpenerRefuses };
    struct Case {
        const char* name;
        Action action;
        Setup setup;
        const char* toast;
        const char* report;  // the start of the report line; "%h" is the temporary home folder
    };
    // Where the original is not on the server, the expected report stops after the action's name:
    // the reason behind it is left open. The other rows pin the reason too.
    const Case cases[] = {
        {"save, original not on the server", Action::Save, Setup::NoOriginal, "Could not download the file",
         "save a file: "},
        {"save, no home and no configuration", Action::Save, Setup::NoFolder, "Could not download the file",
         "save a file: no Downloads folder"},
        {"save, Downloads folder missing", Action::Save, Setup::MissingDownloads, "Could not download the file",
         "save a file: copy into %h/Gone/report.pdf"},
        {"open, original not on the server", Action::Open, Setup::NoOriginal, "Could not open the file",
         "open a file in its app: "},
        {"open, no application", Action::Open, Setup::OpenerRefuses, "Could not open the file",
         "open a file in its app: no application opened "},
    };
    // The toasts are compared as English text, so the language must not depend on the machine.
    i18n::set_current_locale("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, cache and home, so a file stored or opened in one case
        // cannot make the next one pass.
        Fixture f;
        QTemporaryDir home;
        const std::string home_path = home.path().toStdString();
        EnvSetting home_env("HOME", c.setup == Setup::NoFolder ? std::nullopt : std::optional(home.path().toUtf8()));
        EnvSetting config_env("XDG_CONFIG_HOME", c.setup == Setup::NoFolder
                                                     ? std::nullopt
                                                     : std::optional((home.path() + "/config").toUtf8()));
        // The configuration names "Gone" inside the temporary home, but only the configuration's
        // own folder is created. The copy therefore has a target path and fails on writing to it,
        // which is another failure than finding no folder.
        if (c.setup == Setup::MissingDownloads) {
            fs::create_directories(home_path + "/config");
            std::ofstream(home_path + "/config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n";
        }
        const auto a = f.file("r", "report.pdf");
        if (c.setup != Setup::NoOriginal) f.store(a, AttachmentVariant::Original, "pdf bytes");
        f.opener_works = c.setup != Setup::OpenerRefuses;
        auto v = f.viewer({a});
        const int toasts = kit::Toasts::instance().count();
        // Capturing starts right before the action, so that the lines searched below come from
        // this action and not from setting up the case.
        test_support::StderrCapture err;
        if (c.action == Action::Save) v->save();
        else v->open_outside();
        ASSERT_TRUE(wait_until([&] { return v->busy() == BusyAction::None; }));
        ASSERT_TRUE(wait_until([&] { return kit::Toasts::instance().count() > toasts; }));
        const std::string lines = err.text();

        ASSERT_EQ(kit::Toasts::instance().count(), toasts + 1);
        const auto& toast = kit::Toasts::instance().at(toasts);
        EXPECT_EQ(toast.text.toStdString(), c.toast);
        EXPECT_TRUE(toast.action_id.isEmpty()) << "a failure offers no action";
        std::string report = c.report;
        // Only the row with the missing folder holds "%h"; its two characters are replaced by the
        // home path, which is known only now. The other texts stay as they are.
        if (const auto at = report.find("%h"); at != std::string::npos) report.replace(at, 2, home_path);
        EXPECT_NE(lines.find(report), std::string::npos) << lines;
        // For the missing Downloads folder this also shows that the save does not turn to the home
        // folder instead.
        EXPECT_FALSE(fs::exists(home_path + "/report.pdf")) << "a failed save left a file";
        // The opener was really asked, and once: the failure comes from its answer, and it is not
        // tried again.
        if (c.setup == Setup::OpenerRefuses) {
            EXPECT_EQ(f.opened_files.size(), 1u);
        }
    }
}

// After a save, the toast's "Show in folder" with no file manager on the bus hands the folder to
// the opener; when that fails too, the failure is reported, with no further toast.
TEST(AttachmentViewerModel, AFolderThatCannotBeShownAfterASaveIsReported) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    // An existing file manager would take the call itself, and the opener this test watches would
    // not be asked.
    if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")).value())
        GTEST_SKIP() << "a file manager holds the name";
    Fixture f;
    QTemporaryDir home;
    EnvSetting home_env("HOME", home.path().toUtf8());
    EnvSetting config_env("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const auto a = f.file("r", "report.pdf");
    f.store(a, AttachmentVariant::Original, "pdf bytes");
    auto v = f.viewer({a});
    const int toasts = kit::Toasts::instance().count();
    v->save();
    ASSERT_TRUE(wait_until([&] { return kit::Toasts::instance().count() > toasts; }));
    // Taken by value: the toast's action can then be called below without leaning on the list
    // still holding it in the same place.
    const kit::Toast saved = kit::Toasts::instance().at(toasts);
    EXPECT_EQ(saved.text.toStdString(), "Saved to Downloads: report.pdf");
    EXPECT_EQ(saved.action_label.toStdString(), "Show in folder");
    ASSERT_TRUE(saved.action);

    // The opener is made to fail only after the save, and the capture starts here too, so the
    // report found belongs to showing the folder.
    f.folder_opener_works = false;
    test_support::StderrCapture err;
    saved.action();
    // The opener comes second, after the file manager's name was tried on the bus, so it gets a
    // longer wait than the other steps.
    ASSERT_TRUE(wait_until([&] { return !f.opened_folders.empty(); }, std::chrono::seconds(10)));
    const std::string lines = err.text();
    EXPECT_EQ(f.opened_folders, std::vector<std::string>{home.path().toStdString()});
    EXPECT_NE(lines.find("open the Downloads folder: "), std::string::npos) << lines;
    // The one toast counted is the one of the successful save. The file was saved, and failing to
    // show its folder does not add a second message.
    EXPECT_EQ(kit::Toasts::instance().count(), toasts + 1);
}

// After a deletion the same index shows the file that moved up. When the deleted file was the last
// in the list, the index goes one back instead: deleting "f2" at index 2 leads to "f1" at index 1.
TEST(AttachmentViewerModel, DeletingKeepsThePositionOrClosesAfterTheLast) {
    Fixture f;
    auto v = f.viewer(f.files(3), "f2");
    v->zoom_by(1.25);
    v->delete_confirmed("f2");
    EXPECT_EQ(v->index(), 1);
    EXPECT_EQ(v->current()->id, "f1");
    // Another picture is now shown, so the zoom starts at 1 as it does after a step.
    EXPECT_FLOAT_EQ(v->zoom(), 1.0f);
    // Deleting at index 0 moves "f1" into that place. The strip's own list must shrink along with
    // the files, down to one entry here.
    v->first();
    v->delete_confirmed("f0");
    EXPECT_EQ(v->current()->id, "f1");
    EXPECT_EQ(v->thumbs()->count(), 1);
    // Connected only now: two files were deleted with others left, and the signal is awaited from
    // the deletion that empties the list. It must come exactly once.
    int closed = 0;
    QObject::connect(v.get(), &AttachmentViewer::closed, [&] { ++closed; });
    v->delete_confirmed("f1");
    EXPECT_EQ(closed, 1);
    // The callback hears of each deletion by id, in the order they were made, the one that closes
    // the viewer included.
    EXPECT_EQ(f.deleted, (std::vector<std::string>{"f2", "f0", "f1"}));
}

// Deleting needs three things together: a known user, an uploader who is that user, and a callback
// to carry it out. Each part below takes one of them away.
TEST(AttachmentViewerModel, OffersDeletionOnlyToTheUploaderWithACallback) {
    Fixture f;
    auto own = f.file("a", "a.bin");
    auto other = f.file("b", "b.bin");
    other.uploader_id = "someone";
    auto nobody = f.file("c", "c.bin");
    // A file without an uploader belongs to nobody, so it is not treated as the user's own.
    nobody.uploader_id.reset();
    auto v = f.viewer({own, other, nobody});
    EXPECT_TRUE(v->can_delete());
    v->next();
    EXPECT_FALSE(v->can_delete());
    v->next();
    EXPECT_FALSE(v->can_delete());
    // The user is looked up when can_delete is called: the viewer opened before this change must
    // already answer no.
    f.user.reset();
    v->first();
    EXPECT_FALSE(v->can_delete());

    // The last argument leaves the callback out. The user is set again, so the missing callback is
    // what remains to refuse the deletion.
    auto without = f.viewer({own}, "a", false);
    f.user = "me";
    EXPECT_FALSE(without->can_delete());
    int asked = 0;
    QObject::connect(without.get(), &AttachmentViewer::delete_asked, [&] { ++asked; });
    // The request checks the right to delete by itself and does not rely on its button being
    // hidden: no question is asked.
    without->confirm_delete();
    EXPECT_EQ(asked, 0);
}

// Open in the browser, as the window's button runs it: the storage address the service points to
// is opened; an address off the service is refused before anything is sent, so its token goes
// nowhere else; a refusal is reported and opens nothing. Every failure, a browser that did not
// open included, is reported and tells the user with the toast of a file that did not open.
TEST(AttachmentViewerModel, OpensAnArtifactInTheBrowserThroughTheService) {
    struct Case {
        const char* name;
        bool on_service;
        const char* path;
        const char* opened;  // nullptr: nothing opened
        const char* report;  // nullptr: a success, no report and no toast
        // The default lets the rows leave it out; only the last one names it.
        bool browser_works = true;
    };
    // The row with another host has the same path as the one that succeeds, so the host alone
    // decides. In the last row the address is handed to the browser and still counts as a failure,
    // because the browser did not open.
    const Case cases[] = {
        {"redirected", true, "/api/v1/attachments/ok", "https://storage.example.org/ok?sig=1", nullptr},
        {"another host", false, "/api/v1/attachments/ok", nullptr, "open a file: the attachment is not on the server"},
        {"refused", true, "/api/v1/attachments/gone", nullptr, "open a file: the server answered 404"},
        {"no browser", true, "/api/v1/attachments/ok", "https://storage.example.org/ok?sig=1",
         "open a file: no browser opened https://storage.example.org/ok?sig=1", false},
    };
    i18n::set_current_locale("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.token = "good";
        f.browser_works = c.browser_works;
        // The answer is a redirect whose target must be handed on and not fetched here. Other
        // paths get a 404, which is what the refused row needs.
        f.server.set_handler([](const test_support::RecordedRequest& request) -> test_support::Reply {
            using test_support::Reply;
            if (request.path == "/api/v1/attachments/ok")
                return Reply::empty(302).with_header("Location", "https://storage.example.org/ok?sig=1");
            return Reply::empty(404);
        });
        auto a = f.file("art", "shot.png", "image/png");
        a.kind = sdk::AttachmentKind(sdk::AttachmentKind::Artifact);
        a.url = (c.on_service ? f.server.origin_std() : std::string("http://files.example.org:9")) + c.path;
        auto v = f.viewer({a});
        const int toasts = kit::Toasts::instance().count();
        test_support::StderrCapture err;
        // The task is kept in a variable while waitFor runs the event loop until it ends. The
        // events processed afterwards deliver what was only queued by then, before the output and
        // the toasts are looked at.
        auto task = v->browse_current();
        QCoro::waitFor(task);
        QCoreApplication::processEvents();
        const std::string lines = err.text();
        if (c.report) {
            ASSERT_EQ(kit::Toasts::instance().count(), toasts + 1);
            EXPECT_EQ(kit::Toasts::instance().at(toasts).text.toStdString(), "Could not open the file");
        } else {
            EXPECT_EQ(kit::Toasts::instance().count(), toasts);
            EXPECT_EQ(lines.find("open a file"), std::string::npos) << lines;
        }
        if (c.opened) {
            EXPECT_EQ(f.opened_urls, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(f.opened_urls.empty());
        }
        if (c.report) {
            EXPECT_NE(lines.find(c.report), std::string::npos) << lines;
        }
        // One request on the service shows that the redirect was not followed with the token; none
        // off the service shows that the token was not sent at all. A missing header becomes an
        // empty value, so it fails the comparison instead of ending the test program.
        const auto requests = f.server.requests();
        ASSERT_EQ(requests.size(), c.on_service ? 1u : 0u);
        if (c.on_service) {
            EXPECT_EQ(requests[0].path, QByteArray(c.path));
            EXPECT_EQ(requests[0].header("authorization").value_or(QByteArray()), QByteArray("Bearer good"));
        }
    }
}
