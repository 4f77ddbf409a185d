// The document/view layer on a small document of its own: templates, frames, closing, saving,
// the command route and its update rule, message boxes and dialog units.
#include "platform/io/Archive.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

using platform::MessageResult;

// A document holding one number; a negative number cannot be written.
class NumberDoc : public platform::Document {
public:
    // A freshly made document holds 7, so a test that still finds 7 after an open knows Serialize
    // did not load anything.
    std::int32_t number = 7;
    QString openedWith;

    // Notes the path before the base class acts on it, so openedWith is exactly what the template
    // handed over, whatever the open then comes to.
    bool OnOpenDocument(const QString& path) override {
        openedWith = path;
        return platform::Document::OnOpenDocument(path);
    }
    // One 32-bit number is the whole format; the tests spell it as bytes with the lowest first, so
    // 5 is {5, 0, 0, 0}. A negative number throws before anything is written, which is how a test
    // makes a save fail.
    void Serialize(platform::Archive& archive) override {
        if (archive.IsLoading()) {
            number = archive.ReadInt32();
        } else if (number < 0) {
            throw platform::ArchiveError("cannot write");
        } else {
            archive.WriteInt32(number);
        }
    }
};

// Counts its initial updates, so that a test can tell one call from none or two.
class NumberView : public platform::View {
public:
    int initialUpdates = 0;
    void OnInitialUpdate() override { ++initialUpdates; }
};

class TestApp : public platform::Application {
public:
    // Borrowed: the application takes the template itself by unique_ptr and hands back this
    // pointer.
    platform::DocTemplate* numbers = nullptr;

    bool InitInstance() override {
        // The template string is cut at its newlines. The fourth field, "Number files(*.num)", is
        // the filter of the file dialog and the fifth, ".num", the suffix put on a proposed name;
        // the second and third are empty here.
        numbers = AddDocTemplate(std::make_unique<platform::DocTemplate>(
            platform::DocTemplate::Factories{[] { return std::make_unique<NumberDoc>(); },
                                             [] { return new platform::ChildFrame; },
                                             [] { return new NumberView; }},
            QStringLiteral("Numbers\n\n\nNumber files(*.num)\n.num")));
        auto* frame = new platform::MdiFrame;
        frame->resize(800, 600);
        SetMainWnd(frame);
        frame->show();
        return true;
    }
};

// Gives each test a started application, a folder of its own and scripted message boxes: the test
// fills answers, the code under test asks, and questions keeps what was asked.
class DocViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Installed before Start, so that a box raised while the application starts is recorded
        // and answered instead of waiting for a user.
        platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
            questions.push_back(request.text);
            // Answers are used up from the front. With none left the box gets Cancel, so a
            // question the test did not plan for is declined and still counted in questions.
            const MessageResult answer = answers.empty() ? MessageResult::Cancel : answers.front();
            if (!answers.empty()) {
                answers.erase(answers.begin());
            }
            return answer;
        });
        ASSERT_TRUE(app.Start({}));
    }
    void TearDown() override {
        // The application exits while the handlers are still there to answer it. Only then are
        // they cleared: they refer to this fixture or to locals of a test, and the MessageBoxTest
        // cases need the real box.
        app.ExitInstance();
        platform::SetMessageBoxHandler(nullptr);
        platform::SetFileDialogHandler(nullptr);
    }

    QString PathIn(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Lists the documents of the numbers template alone, in its order. The cast relies on that
    // template's factory, which makes nothing but NumberDoc; documents of a template added by a
    // test are not seen here.
    std::vector<NumberDoc*> Docs() const {
        std::vector<NumberDoc*> docs;
        for (platform::Document* document : app.numbers->Documents()) {
            docs.push_back(static_cast<NumberDoc*>(document));
        }
        return docs;
    }
    void WriteNumberFile(const char* name, const std::vector<char>& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk when the function returns. An existing file is cut to nothing first, which lets a
        // test rewrite one.
        std::ofstream(PathIn(name).toStdString(), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int VisibleFrames() const {
        int count = 0;
        for (QMdiSubWindow* window : app.GetMainWnd()->MdiArea()->subWindowList()) {
            // A window can still be in the list after it was hidden, so only those showing are
            // counted.
            count += window->isVisible() ? 1 : 0;
        }
        return count;
    }

    // Declared before app and therefore destroyed after it, so the folder outlasts the application
    // that works in it.
    QTemporaryDir dir;
    TestApp app;
    // The text of each message box in the order asked, error reports included.
    std::vector<QString> questions;
    // What the next boxes answer, first one first; it empties as they are asked.
    std::vector<MessageResult> answers;
};

TEST_F(DocViewTest, TemplateOpensWithThePathUnchangedAndKeepsCreationOrder) {
    WriteNumberFile("a.num", {5, 0, 0, 0});
    WriteNumberFile("empty.num", {});
    // Without a path the template makes a new, empty document.
    auto* fresh = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(std::nullopt));
    // The cast keeps a null pointer null, so a failed open can still be told from a document.
    auto* relative = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(QStringLiteral("12")));
    auto* loaded = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(PathIn("a.num")));
    auto* empty = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(PathIn("empty.num")));

    // "12" names no file: the open fails, is reported, and leaves nothing behind.
    EXPECT_EQ(relative, nullptr);
    EXPECT_EQ(questions.size(), 1u);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(empty, nullptr);
    // The failed open in between leaves no gap: the list holds the three documents in the order
    // they were opened.
    EXPECT_EQ(Docs(), (std::vector<NumberDoc*>{fresh, loaded, empty}));
    EXPECT_EQ(VisibleFrames(), 3);

    EXPECT_EQ(loaded->openedWith, PathIn("a.num"));
    EXPECT_EQ(loaded->number, 5);
    EXPECT_EQ(loaded->GetTitle(), QStringLiteral("a.num"));
    EXPECT_EQ(empty->number, 7); // a zero-length file is not read
    EXPECT_EQ(static_cast<NumberView*>(loaded->GetFirstView())->initialUpdates, 1);
    // The last window opened is the active one.
    EXPECT_EQ(app.GetMainWnd()->GetActiveFrame()->GetActiveDocument(), empty);
    EXPECT_TRUE(app.RecentFiles().Entries().contains(PathIn("empty.num")));
}

TEST_F(DocViewTest, ClosingTheFrameOfAModifiedDocumentAsksFirst) {
    platform::Document* document = app.numbers->OpenDocumentFile(std::nullopt);
    platform::ChildFrame* frame = document->GetFirstView()->GetParentFrame();
    document->SetModifiedFlag();

    answers = {MessageResult::Cancel};
    // QWidget::close() answers false when the close was refused. The document must then still be
    // in the template's list.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(Docs().size(), 1u);

    // No closes without saving. The document has no path and the test sets no file dialog handler,
    // so a save would have had to ask for a name.
    answers = {MessageResult::No};
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(questions.size(), 2u);
    // The document left the template's list at once, but the window may go only when the event
    // loop runs, so its absence is checked after that.
    QApplication::processEvents();
    EXPECT_EQ(VisibleFrames(), 0);
    EXPECT_EQ(app.GetMainWnd()->GetActiveFrame(), nullptr);
}

TEST_F(DocViewTest, SaveAsksForANameAndAFailedSaveKeepsTheOldFile) {
    auto* document = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(std::nullopt));
    // The title becomes the name the dialog proposes, completed with the template's suffix:
    // "draft" gives "draft.num".
    document->SetTitle(QStringLiteral("draft"));
    std::vector<platform::FileDialogRequest> requests;
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest& request) {
        requests.push_back(request);
        return std::optional<QString>(PathIn("n.num"));
    });
    document->SetModifiedFlag();
    // The first save has no path yet and so runs the dialog. It takes the path answered there,
    // which also gives the new title, and clears the modified flag.
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].initialName, QStringLiteral("draft.num"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("Number files(*.num)"));
    EXPECT_EQ(document->GetTitle(), QStringLiteral("n.num"));
    EXPECT_FALSE(document->IsModified());

    // Makes Serialize throw in the middle of the second save. The path is known by now, so the
    // dialog is not asked again and requests stays at one; the single question is the report of
    // the failure.
    document->number = -1;
    document->SetModifiedFlag();
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(questions.size(), 1u);
    std::ifstream file(PathIn("n.num").toStdString(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    // The 7 of the first save is still there, so the failed one never touched the file.
    EXPECT_EQ(bytes, (std::vector<char>{7, 0, 0, 0}));
    // Nothing but the file itself may remain, so a save that fails has to clear away whatever it
    // wrote beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"n.num"});
}

// Another copy of the program saved the same file meanwhile: the save asks before it replaces
// that copy's work.
TEST_F(DocViewTest, ASaveOverAFileChangedOnDiskAsksFirst) {
    WriteNumberFile("n.num", {7, 0, 0, 0});
    auto* document = static_cast<NumberDoc*>(app.numbers->OpenDocumentFile(PathIn("n.num")));
    ASSERT_NE(document, nullptr);
    // Writes the layout NumberDoc::Serialize uses, but past the document, which therefore learns
    // of the change only from the disk.
    const auto otherCopySaves = [&](const char* name, char number) {
        ASSERT_TRUE(platform::SaveFileAtomically(
            PathIn(name).toStdString(),
            [&](platform::Archive& archive) { archive.WriteInt32(number); }));
    };
    // Reads the file afresh on each call; one that cannot be opened gives an empty list.
    const auto bytesOf = [&](const char* name) {
        std::ifstream file(PathIn(name).toStdString(), std::ios::binary);
        return std::vector<char>{std::istreambuf_iterator<char>(file), {}};
    };
    std::vector<QString> dialogs;
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest& request) {
        // Keeps the proposed name, so the test can tell that the dialog starts from the old name
        // although the answer is another.
        dialogs.push_back(request.initialName);
        return std::optional<QString>(PathIn("m.num"));
    });

    // Unchanged on disk: no question.
    document->number = 8;
    document->SetModifiedFlag();
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_TRUE(questions.empty());

    otherCopySaves("n.num", 9);
    document->number = 10;
    document->SetModifiedFlag();
    // Cancel leaves both sides as they were: the file keeps the other copy's 9 and the document
    // stays modified with its 10.
    answers = {MessageResult::Cancel};
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(questions, std::vector<QString>{QStringLiteral(
                             "n.num は読み込んだ後に別のプログラムで変更されています。\n"
                             "上書きしますか？")});
    EXPECT_EQ(bytesOf("n.num"), (std::vector<char>{9, 0, 0, 0}));
    EXPECT_TRUE(document->IsModified());

    // 別名で保存: the dialog, then the other name; the other copy's file stays.
    answers = {MessageResult::No};
    // No is the answer of the save-under-another-name button. From here on the document belongs to
    // m.num, so the next change on disk has to be made there to matter.
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(dialogs, std::vector<QString>{QStringLiteral("n.num")});
    EXPECT_EQ(bytesOf("m.num"), (std::vector<char>{10, 0, 0, 0}));
    EXPECT_EQ(bytesOf("n.num"), (std::vector<char>{9, 0, 0, 0}));
    EXPECT_EQ(document->GetTitle(), QStringLiteral("m.num"));

    // 上書き replaces it, and the next save asks no more.
    otherCopySaves("m.num", 11);
    document->number = 12;
    answers = {MessageResult::Yes};
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(bytesOf("m.num"), (std::vector<char>{12, 0, 0, 0}));
    // The file now differs from the one first opened only through the document's own save, which
    // must not count as a foreign change.
    ASSERT_TRUE(document->DoFileSave());
    // One question each for Cancel, No and Yes, and none for the last save. Only the No led to a
    // dialog.
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(dialogs.size(), 1u);
}

// A command target with fixed answers, recording what it handled.
class Target : public platform::CommandTarget {
public:
    // An id that is missing here has no rule in this target, which is different from false.
    std::map<int, bool> enabled;
    // The ids this target claims; any other is passed on along the route.
    std::vector<int> handles;
    // Filled by OnCommand alone, so it shows which target of a route got the command.
    std::vector<int> handled;

    bool OnCommand(int id) override {
        if (std::find(handles.begin(), handles.end(), id) == handles.end()) {
            return false;
        }
        handled.push_back(id);
        return true;
    }
    // Three answers are possible: enabled, disabled, or nothing, which leaves the decision to the
    // next target of the route.
    std::optional<bool> IsCommandEnabled(int id) const override {
        const auto found = enabled.find(id);
        return found == enabled.end() ? std::nullopt : std::optional<bool>(found->second);
    }
};

TEST(CommandRegistryTest, RouteDecidesHandlingAndEnablingInOrder) {
    Target first;
    Target second;
    // The first rule found along the route wins. Command 1 is disabled by first although second
    // would enable it, command 2 is disabled by second because first has no rule, and command 4
    // has no rule at all and stays enabled.
    first.enabled = {{1, false}};
    second.enabled = {{1, true}, {2, false}};
    first.handles = {3};
    second.handles = {1, 2, 3, 4};
    platform::CommandRegistry registry;
    registry.SetRoute([&] {
        // A route may hold a null for a target that is not there; the registry has to step over
        // it.
        return std::vector<platform::CommandTarget*>{&first, nullptr, &second};
    });
    QAction* disabledFirst = registry.Add(1, QStringLiteral("One"));
    QAction* disabledSecond = registry.Add(2);
    QAction* nobodyRules = registry.Add(4);
    // The part before the newline goes to the status tip, the part after it to the tool tip.
    registry.SetPrompt(4, QStringLiteral("prompt\ntip"));
    registry.UpdateAll();

    EXPECT_FALSE(disabledFirst->isEnabled());
    EXPECT_FALSE(disabledSecond->isEnabled());
    EXPECT_TRUE(nobodyRules->isEnabled());
    EXPECT_EQ(nobodyRules->statusTip(), QStringLiteral("prompt"));
    EXPECT_EQ(nobodyRules->toolTip(), QStringLiteral("tip"));

    EXPECT_FALSE(registry.Dispatch(1)); // disabled: nobody runs it
    // Both targets claim 3, and the first on the route takes it, so second never sees it. It also
    // shows that a command without an action can be dispatched.
    EXPECT_TRUE(registry.Dispatch(3));
    // Triggering the action takes the same route: first does not claim 4, so it reaches second.
    nobodyRules->trigger();
    EXPECT_EQ(first.handled, std::vector<int>{3});
    EXPECT_EQ(second.handled, std::vector<int>{4});

    first.enabled[1] = true;
    // A changed rule shows on the action only after an update pass. The request is followed by a
    // turn of the event loop so that the pass has run before the check.
    registry.RequestUpdate();
    QApplication::processEvents();
    EXPECT_TRUE(disabledFirst->isEnabled());
}

TEST(RecentFileListTest, KeepsTheNewestFourWithoutDuplicates) {
    platform::RecentFileList list(4);
    // Adding /a.vrl again moves it to the front, giving a, c, b. Then d gives d, a, c, b, and e
    // pushes out the last, which is b.
    for (const char* path : {"/a.vrl", "/b.vrl", "/c.vrl", "/a.vrl", "/d.vrl", "/e.vrl"}) {
        list.Add(QString::fromUtf8(path));
    }
    EXPECT_EQ(list.Entries(), (QStringList{"/e.vrl", "/d.vrl", "/a.vrl", "/c.vrl"}));

    std::map<QString, QString> file;
    // The index counts from 0, so this takes out /d.vrl and leaves e, a, c. The saved keys count
    // from 1, which makes File4 the one without a path.
    list.Remove(1);
    list.Save([&](const QString& section, const QString& key, const QString& value) {
        file[section + "/" + key] = value;
    });
    EXPECT_EQ(file["Recent File List/File1"], QStringLiteral("/e.vrl"));
    EXPECT_EQ(file["Recent File List/File4"], QString());

    platform::RecentFileList reloaded(4);
    // The lookup gives an empty string for File4, and Load must not turn that into an entry.
    reloaded.Load(
        [&](const QString& section, const QString& key) { return file[section + "/" + key]; });
    EXPECT_EQ(reloaded.Entries(), (QStringList{"/e.vrl", "/a.vrl", "/c.vrl"}));
}

// Each row opens a real box and presses one key in it. The second row makes the last button the
// default, so Enter cannot pass by simply taking the first one.
TEST(MessageBoxTest, EscapeAnswersTheLastButtonAndEnterTheDefault) {
    const struct {
        platform::MessageButtons buttons;
        MessageResult defaultButton;
        int key;
        MessageResult expected;
    } cases[] = {
        {platform::MessageButtons::OkCancel, MessageResult::Ok, Qt::Key_Escape,
         MessageResult::Cancel},
        {platform::MessageButtons::OkCancel, MessageResult::Cancel, Qt::Key_Return,
         MessageResult::Cancel},
        {platform::MessageButtons::Ok, MessageResult::Ok, Qt::Key_Escape, MessageResult::Ok},
        {platform::MessageButtons::YesNo, MessageResult::Yes, Qt::Key_Escape, MessageResult::No},
    };
    for (const auto& c : cases) {
        QString caption;
        // MessageBox does not return until the box is answered, so the key press is queued
        // beforehand and runs in the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        });
        EXPECT_EQ(platform::MessageBox(nullptr, QStringLiteral("?"), c.buttons,
                                       platform::MessageIcon::Question, c.defaultButton),
                  c.expected);
        EXPECT_EQ(caption, QApplication::applicationName());
    }
}

TEST(MessageBoxTest, TheOverwriteAndRestoreQuestionsShowTheirOwnButtons) {
    const QStringList overwrite{"上書き(&O)", "別名で保存(&A)", "キャンセル"};
    const QStringList restore{"復元する(&R)", "破棄する(&D)"};
    // A row names the buttons, their texts, whether Escape is pressed first, and the answer
    // expected. Saving under another name comes back as No and restoring as Yes, as the callers of
    // MessageBox see them.
    const struct {
        platform::MessageButtons buttons;
        QStringList texts;
        bool escapeFirst;
        const char* clicked; // after Escape, when the box is still there
        MessageResult expected;
    } cases[] = {
        {platform::MessageButtons::OverwriteSaveAsCancel, overwrite, false, "別名で保存(&A)",
         MessageResult::No},
        {platform::MessageButtons::OverwriteSaveAsCancel, overwrite, true, "",
         MessageResult::Cancel},
        // Escape never throws the recovered work away: the box stays.
        {platform::MessageButtons::RestoreDiscard, restore, true, "復元する(&R)",
         MessageResult::Yes},
    };
    for (const auto& c : cases) {
        QStringList texts;
        // Queued first for the same reason as above. The texts are gathered before any key or
        // click, because the box may be gone afterwards.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons()) {
                texts << button->text();
            }
            if (c.escapeFirst) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
            for (QAbstractButton* button : box->buttons()) {
                // After Escape the overwrite box is closed and nothing more is clicked. The
                // restore box is still visible, so the loop finds its button and ends it with Yes.
                if (box->isVisible() && button->text() == QString::fromUtf8(c.clicked)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        // Yes is the default in each row, so an answer of Cancel or No cannot come from the
        // default button.
        EXPECT_EQ(platform::MessageBox(nullptr, QStringLiteral("?"), c.buttons,
                                       platform::MessageIcon::Question, MessageResult::Yes),
                  c.expected);
        // Both lists are sorted because the order in which the box gives its buttons is not what
        // is tested.
        texts.sort();
        QStringList expectedTexts = c.texts;
        expectedTexts.sort();
        EXPECT_EQ(texts, expectedTexts);
    }
}

// The save dialog with two filters: the user picks the second in the file type list and types a
// name.
TEST(FileDialogTest, AnswersThePathAndTheFilterTheUserChose) {
    QTemporaryDir dir;
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.filter = QStringLiteral("16ビット(*.wav);;24ビット(*.wav)");
    request.defaultSuffix = QStringLiteral("wav");
    request.folder = dir.path();
    // RunFileDialog blocks until the dialog closes, so the user's part is queued before the call.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // These are the object names inside Qt's own dialog widget. A native dialog of the
        // platform would have neither child, so the test needs the Qt one.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        // Down moves the list from the first filter to the second. The name is typed without a
        // suffix, so "song" has to become "song.wav" through defaultSuffix.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClicks(name, QStringLiteral("song"));
        QTest::keyClick(name, Qt::Key_Return);
    });

    const std::optional<platform::FileDialogAnswer> chosen =
        platform::RunFileDialog(nullptr, request);

    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, dir.filePath(QStringLiteral("song.wav")));
    // Both filters accept *.wav, so the path cannot tell which was picked; only the filter in the
    // answer can.
    EXPECT_EQ(chosen->filter, QStringLiteral("24ビット(*.wav)"));
}

// A handler that answers a path alone leaves the first filter chosen.
TEST(FileDialogTest, AHandlersPathAloneKeepsTheFirstFilter) {
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("A(*.a);;B(*.b)");
    // The first row gives a path and leaves the filter empty, so the answer has to be completed
    // with the part of the request's filter before ";;". The second names its filter and must keep
    // it.
    const struct {
        platform::FileDialogAnswer answer;
        QString filter;
    } cases[] = {
        {{QStringLiteral("/x.a")}, QStringLiteral("A(*.a)")},
        {{QStringLiteral("/x.b"), QStringLiteral("B(*.b)")}, QStringLiteral("B(*.b)")},
    };
    for (const auto& c : cases) {
        // The handler refers to the row of this round. It is replaced in the next and cleared
        // after the loop, before the rows go out of scope.
        platform::SetFileDialogHandler(
            [&](const platform::FileDialogRequest&) { return c.answer; });

        const std::optional<platform::FileDialogAnswer> chosen =
            platform::RunFileDialog(nullptr, request);

        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->path, c.answer.path);
        EXPECT_EQ(chosen->filter, c.filter);
    }
    platform::SetFileDialogHandler(nullptr);
}

TEST(DialogUnitsTest, ConvertsWithTheFontsBaseUnits) {
    const platform::DialogUnits units;
    ASSERT_GT(units.BaseX(), 0);
    ASSERT_GT(units.BaseY(), 0);
    // Four horizontal units make one base width and eight vertical units one base height. A size
    // of 400 by 800 units is therefore 100 base widths by 100 base heights.
    EXPECT_EQ(units.ToPixelsX(4), units.BaseX());
    EXPECT_EQ(units.ToPixelsY(8), units.BaseY());
    EXPECT_EQ(units.ToPixels(QSize(400, 800)), QSize(100 * units.BaseX(), 100 * units.BaseY()));
    QWidget parent;
    QWidget child(&parent);
    // Place must give the same rectangle as converting the four numbers directly, so rounding may
    // not differ between the two.
    units.Place(&child, 7, 7, 87, 130);
    EXPECT_EQ(child.geometry(), units.ToPixels(7, 7, 87, 130));
}

// The main window's window menu as the user sees it once opened: the lines after the
// separator that ends the commands.
QStringList WindowListLines(QMenu& menu) {
    // The window list is brought up to date when the menu is about to show. Emitting the signal
    // does that without opening a popup.
    emit menu.aboutToShow();
    QStringList lines;
    // Set at the first separator. Commands above it are skipped, and a menu without a separator
    // gives an empty list.
    bool listed = false;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            listed = true;
        } else if (listed) {
            // A checked action, the active window's, is marked with a star, so order and
            // activation can be compared in one text.
            lines << (action->isChecked() ? QStringLiteral("* ") : QStringLiteral("  ")) +
                         action->text();
        }
    }
    return lines;
}

TEST_F(DocViewTest, WindowMenuListsTheOpenWindowsAndChoosingOneActivatesIt) {
    platform::MdiFrame* main = app.GetMainWnd();
    QMenu menu;
    menu.addAction(QStringLiteral("重ねて表示(&C)"));
    main->AttachWindowList(&menu);
    // With no window open, the command alone must not be taken for a window line.
    EXPECT_TRUE(WindowListLines(menu).isEmpty());

    std::vector<platform::Document*> docs;
    for (const char* title : {"one", "R&B", "three"}) {
        docs.push_back(app.numbers->OpenDocumentFile(std::nullopt));
        docs.back()->SetTitle(QString::fromUtf8(title));
    }
    // Creation order, numbered; a "&" of a title is shown, not taken as a mnemonic.
    EXPECT_EQ(WindowListLines(menu), (QStringList{"  &1 one", "  &2 R&&B", "* &3 three"}));

    // The three windows are the last three actions, so the third from the end is the first window.
    // The pointer is used before the menu is shown again, as that may build the list anew.
    QAction* first = menu.actions()[menu.actions().size() - 3];
    first->trigger();
    EXPECT_EQ(main->GetActiveFrame(), docs[0]->GetFirstView()->GetParentFrame());
    // Activating a window moves only the mark; the lines keep their creation order.
    EXPECT_EQ(WindowListLines(menu), (QStringList{"* &1 one", "  &2 R&&B", "  &3 three"}));

    // Closing the middle window must close the gap in the numbers too: "three" moves up from 3 to
    // 2.
    docs[1]->OnCloseDocument();
    QApplication::processEvents();
    EXPECT_EQ(WindowListLines(menu), (QStringList{"* &1 one", "  &2 three"}));
}

TEST_F(DocViewTest, CtrlTabWalksTheWindowsInTheOrderTheyWereActive) {
    platform::MdiFrame* main = app.GetMainWnd();
    std::map<platform::ChildFrame*, QString> names;
    for (const char* title : {"A", "B", "C", "D"}) {
        platform::Document* doc = app.numbers->OpenDocumentFile(std::nullopt);
        doc->SetTitle(QString::fromUtf8(title));
        names[doc->GetFirstView()->GetParentFrame()] = doc->GetTitle();
    }
    // Writes the windows as one string of titles, the most recently active first, so a whole order
    // is compared at once.
    const auto order = [&] {
        QString text;
        for (platform::ChildFrame* frame : main->FramesByActivation()) {
            text += names[frame];
        }
        return text;
    };
    EXPECT_EQ(order(), "DCBA"); // each new window became active
    // ChildFrames() is in creation order, so index 1 is B. Activating it directly moves it to the
    // front and leaves the others as they were: DCBA becomes BDCA.
    main->MDIActivate(main->ChildFrames()[1]);
    EXPECT_EQ(order(), "BDCA");

    // Ctrl+Tab: the next window comes up and the one left goes last, so that repeated
    // presses reach every window; Ctrl+Shift+Tab goes back the same way.
    const struct {
        // Qt reports Tab with Shift held as Key_Backtab, so the way back needs that key and not
        // Key_Tab.
        QKeyCombination key;
        const char* order;
    } steps[] = {{Qt::CTRL | Qt::Key_Tab, "DCAB"},
                 {Qt::CTRL | Qt::Key_Tab, "CABD"},
                 {Qt::CTRL | Qt::Key_Tab, "ABDC"},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, "CABD"},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, "DCAB"}};
    // From BDCA, Ctrl+Tab brings up D and sends B to the end, giving DCAB; the next press gives
    // CABD. Going back from ABDC takes the last window, C, to the front, which is CABD again.
    for (const auto& step : steps) {
        // Fetched anew in each step, since the step before has made another window's view the
        // active one.
        QWidget* focus = main->GetActiveView();
        focus->setFocus();
        QTest::keyClick(focus, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(order(), step.order);
        EXPECT_EQ(names[main->GetActiveFrame()], QString(step.order[0]));
    }
}

TEST_F(DocViewTest, CascadeStacksTheWindowsKeepingSizesToWorkIn) {
    platform::MdiFrame* main = app.GetMainWnd();
    std::vector<platform::ChildFrame*> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(
            app.numbers->OpenDocumentFile(std::nullopt)->GetFirstView()->GetParentFrame());
    }
    // Taken before the cascade as the limit that each window has to stay within.
    const QSize area = main->MdiArea()->viewport()->size();
    // Sets up three different cases: a window small enough to keep its size, a maximized one that
    // has to be restored, and an active one that is neither the first nor the last.
    frames[0]->resize(300, 200);
    frames[1]->showMaximized();
    main->MDIActivate(frames[2]);

    main->Cascade();
    const int caption = frames[0]->CaptionHeight();
    // Lies outside the area, so the first window's comparison cannot fail by chance.
    QPoint previous(-1, -1);
    for (platform::ChildFrame* frame : main->FramesByActivation()) {
        const QRect place = frame->geometry();
        EXPECT_FALSE(frame->isMaximized());
        // A window may not hang over the edge, even where the steps of six windows would carry it
        // there.
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(place)) << place.x() << "," << place.y();
        // Far more than a title bar: at least half of what the window had, or of the area.
        EXPECT_GE(place.height(), std::min(area.height() / 2, 200 / 2));
        EXPECT_GT(place.height(), 3 * caption);
        EXPECT_NE(place.topLeft(), previous); // each caption shows below the one before
        previous = place.topLeft();
    }
    // A size that fits the area is left as it was, and the active window stays active after the
    // others were moved.
    EXPECT_EQ(frames[0]->size(), QSize(300, 200));
    EXPECT_EQ(main->GetActiveFrame(), frames[2]);
}

TEST_F(DocViewTest, CaptionsMarkAModifiedDocument) {
    platform::MdiFrame* main = app.GetMainWnd();
    platform::Document* doc = app.numbers->OpenDocumentFile(std::nullopt);
    doc->SetTitle(QStringLiteral("song"));
    platform::ChildFrame* frame = doc->GetFirstView()->GetParentFrame();
    const QString program = QCoreApplication::applicationName();
    EXPECT_EQ(frame->windowTitle(), "song");
    EXPECT_EQ(main->windowTitle(), program + " - song");

    // Both captions follow the flag at once: no events are processed before the checks.
    doc->SetModifiedFlag(true);
    EXPECT_EQ(frame->windowTitle(), "song*");
    EXPECT_EQ(main->windowTitle(), program + " - song*");
    EXPECT_EQ(doc->GetTitle(), "song"); // the name a save offers has no mark

    doc->SetModifiedFlag(false);
    EXPECT_EQ(frame->windowTitle(), "song");
    EXPECT_EQ(main->windowTitle(), program + " - song");
}

// A document whose modified state lives elsewhere, as a history's does.
class HistoryDoc : public NumberDoc {
public:
    // Static, so the test can change it without the document hearing of it. All documents of this
    // class share it, and it outlives them.
    static inline bool changed = false;
    // Replaces the flag of the base class, so asking here is the only way to learn the state.
    bool IsModified() const override { return changed; }
};

TEST_F(DocViewTest, MarkOfAStateKeptElsewhereFollowsTheUpdatePass) {
    // The application takes further templates after its start. This one has its own factory, since
    // the numbers template makes only NumberDoc.
    platform::DocTemplate* history = app.AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[] { return std::make_unique<HistoryDoc>(); },
                                         [] { return new platform::ChildFrame; },
                                         [] { return new NumberView; }},
        QStringLiteral("History\n\n\nHistory files(*.his)\n.his")));
    HistoryDoc::changed = false;
    platform::Document* doc = history->OpenDocumentFile(std::nullopt);
    doc->SetTitle(QStringLiteral("h"));
    HistoryDoc::changed = true;
    // Setting the static variable tells nobody, unlike SetModifiedFlag. The caption gets its mark
    // in the next update pass, which is requested here and run by the event loop.
    app.Commands().RequestUpdate();
    QApplication::processEvents();
    EXPECT_EQ(doc->GetFirstView()->GetParentFrame()->windowTitle(), "h*");
    // Put back because the variable is static and would keep its value past this test.
    HistoryDoc::changed = false;
}

TEST_F(DocViewTest, FailedOpenNamesItsReasonAndAProblemFoundFirstOpensNothing) {
    // Two bytes where ReadInt32 needs four, so the read runs out of data and the file is reported
    // as damaged.
    WriteNumberFile("short.num", {5, 0});
    // A folder may carry the suffix of a document, and has to get a reason of its own.
    std::filesystem::create_directory(PathIn("folder.num").toStdString());
    WriteNumberFile("locked.num", {5, 0, 0, 0});
    std::filesystem::permissions(PathIn("locked.num").toStdString(), std::filesystem::perms::none);
    // Tries the file instead of asking for the user: root opens it in spite of its permissions,
    // and then the case cannot be tested.
    const bool permissionsHold = !std::ifstream(PathIn("locked.num").toStdString());
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {{"missing.num", "ファイルが見つかりません。"},
                               {"short.num", "壊れているかVorrelの曲ではありません。"},
                               {"folder.num", "フォルダです。"}};
    if (permissionsHold) { // not as root
        cases.push_back({"locked.num", "読み込みの許可がありません。"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round is compared with its own message alone, so those of the rounds before are
        // dropped.
        questions.clear();
        EXPECT_EQ(app.numbers->OpenDocumentFile(PathIn(c.name)), nullptr);
        // The message shows the bare file name without its folder, then the reason on a line of
        // its own.
        EXPECT_EQ(questions,
                  std::vector<QString>{QString::fromUtf8(c.name) + " を開けませんでした。\n" +
                                       QString::fromUtf8(c.reason)});
    }

    // Read ahead of an open: a problem is reported the same way, and nothing is opened.
    questions.clear();
    // The error thrown by the callback's read does not reach the caller: it becomes the message
    // and an empty result.
    EXPECT_FALSE(platform::ReadDocumentFile(PathIn("short.num"), [](platform::Archive& archive) {
                     archive.ReadInt32();
                 }).has_value());
    EXPECT_EQ(questions, std::vector<QString>{"short.num を開けませんでした。\n"
                                              "壊れているかVorrelの曲ではありません。"});
    EXPECT_TRUE(Docs().empty());
}

// An open that reads the file before it gives anything up: the document opens on that read
// without reading the file again, and a change on disk since the read is one a save asks about.
TEST_F(DocViewTest, AFileReadAheadOpensWithoutASecondRead) {
    WriteNumberFile("ahead.num", {9, 0, 0, 0});
    WriteNumberFile("empty.num", {});
    // Counts the calls of the callback, so a second read would show.
    int reads = 0;
    std::int32_t readNumber = 0;
    const auto readAhead = [&](const char* name) {
        return platform::ReadDocumentFile(PathIn(name), [&](platform::Archive& archive) {
            ++reads;
            readNumber = archive.ReadInt32();
        });
    };
    // The result has a value although the callback did not run, so an empty file is a successful
    // read and not a failure.
    ASSERT_TRUE(readAhead("empty.num")); // a zero-length file is not read
    EXPECT_EQ(reads, 0);
    const std::optional<platform::DocumentFileRead> read = readAhead("ahead.num");
    ASSERT_TRUE(read);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(readNumber, 9);
    EXPECT_TRUE(Docs().empty());
    // One byte longer than what was read, so the file differs in size from the one remembered in
    // read.
    WriteNumberFile("ahead.num", {9, 0, 0, 0, 0}); // changed on disk after the read

    // The document is opened from the remembered read, not from the file, which has changed by
    // now. It stays at 7, since handing the 9 on is up to the caller.
    auto* document = static_cast<NumberDoc*>(
        app.numbers->OpenReadDocumentFile(*read, /*addToRecentFiles=*/false));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->number, 7); // its Serialize never ran
    EXPECT_EQ(document->openedWith, PathIn("ahead.num"));
    EXPECT_EQ(document->GetPathName(), PathIn("ahead.num"));
    EXPECT_EQ(document->GetTitle(), QStringLiteral("ahead.num"));
    EXPECT_FALSE(document->IsModified());
    // The false passed above keeps the path out of the list; the open at the end leaves the
    // argument away and gets it in.
    EXPECT_TRUE(app.RecentFiles().Entries().isEmpty());
    EXPECT_TRUE(questions.empty());

    // The file changed before the document was opened but after it was read. The question shows
    // that the save compares with the state at the read.
    document->SetModifiedFlag();
    answers = {MessageResult::Cancel};
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(questions, std::vector<QString>{QStringLiteral(
                             "ahead.num は読み込んだ後に別のプログラムで変更されています。\n"
                             "上書きしますか？")});

    // Opened as a plain open does, it goes into the recent-file list.
    ASSERT_NE(app.numbers->OpenReadDocumentFile(*readAhead("empty.num")), nullptr);
    EXPECT_EQ(app.RecentFiles().Entries(), QStringList{PathIn("empty.num")});
}

TEST_F(DocViewTest, MainWindowTakesBackThePlaceItWasClosedIn) {
    // The placement is kept in the profile, so the file has to be set before the first
    // SavePlacement.
    app.SetProfileFile(PathIn("settings.ini").toStdString());
    platform::MdiFrame* main = app.GetMainWnd();
    main->setGeometry(40, 50, 640, 480);
    main->SavePlacement();
    const platform::IniFile* profile = app.Profile();
    EXPECT_EQ(profile->GetString("WINDOW", "WIDTH", ""), "640");
    EXPECT_EQ(profile->GetString("WINDOW", "MAXIMIZED", ""), "0");

    auto* next = new platform::MdiFrame;
    next->resize(200, 200);
    // Becoming the main window is what applies the saved place: the 200 by 200 set just before
    // gives way to it.
    app.SetMainWnd(next);
    EXPECT_EQ(next->geometry(), QRect(40, 50, 640, 480));
    next->showMaximized();
    // Saves the maximized state beside the normal size, not the size of the maximized window, so
    // the window can be restored to 640 later.
    next->SavePlacement();
    EXPECT_EQ(profile->GetString("WINDOW", "MAXIMIZED", ""), "1");
    EXPECT_EQ(profile->GetString("WINDOW", "WIDTH", ""), "640"); // the size to restore to
    // Deleted only after next has taken over as the main window; the same order is kept for next
    // and third below.
    delete main;

    auto* third = new platform::MdiFrame;
    app.SetMainWnd(third);
    third->show();
    EXPECT_TRUE(third->isMaximized());
    delete next;

    // What cannot be a window to work in is left alone.
    for (const char* width : {"10", "x", ""}) {
        app.SetProfileString("WINDOW", "WIDTH", QString::fromUtf8(width));
        auto* frame = new platform::MdiFrame;
        frame->resize(500, 400);
        app.SetMainWnd(frame);
        EXPECT_EQ(frame->size(), QSize(500, 400)) << width;
        delete frame;
    }
    // The frames of the loop are deleted, so the application gets a living main window back before
    // TearDown runs ExitInstance.
    app.SetMainWnd(third);
}

} // namespace
