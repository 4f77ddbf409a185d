/*
 * Holds the command rows in one constant array and finds a row by its id. The order of the rows
 * gives the order of the items inside a menu, while the picture number alone gives the order on
 * the toolbar. The handlers are lambdas without captures, so each converts to the plain function
 * pointer a row stores and reaches the application only through the reference it is given. Nothing
 * here changes after the array is built; the state lives in the objects the handlers call.
 */
#include "app/CommandTable.h"

#include "app/ExportCommands.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "res/CommandIds.h"

#include <QStatusBar>
#include <algorithm>

namespace command {

// The using lines let the rows write File or NeedsSong without a prefix. That works while Menu and
// Enable share no enumerator name; a name added to both would clash here.
std::span<const Row> Table() {
    using enum Menu;
    using enum Enable;
    using App = VorrelApp;
    // Static, because the returned span and the row pointers that Find and the toolbar take from
    // it outlive this call. The values are matched to the members of Row by position, so a member
    // put in the middle of Row shifts those after it. Pictures 0 to 12 are used once each: loop
    // playback stands among the drum rows, but with picture 11 its button lies between Stop (10)
    // and the song window's button (12).
    static const Row rows[] = {
        // Ctrl+N adds a pattern, as it always has; a new song takes Ctrl+Shift+N.
        {cmd::NewData, File, "新規データ(&N)\tCtrl+Shift+N", false, nullptr, 0, false, Always,
         false, [](App& a) { a.fileCommands_.NewSong(); }},
        {cmd::Open, File, "開く(&O)...\tCtrl+O", false, nullptr, 1, false, Always, false,
         [](App& a) { a.fileCommands_.Open(); }},
        {cmd::Save, File, "保存(&S)\tCtrl+S", false, nullptr, 2, false, NeedsSong, false,
         [](App& a) { a.fileCommands_.Save(); }},
        {cmd::SaveAs, File, "名前を付けて保存(&A)", false, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.fileCommands_.SaveAs(); }},
        {cmd::ExportMidi, File, "MIDIファイルとして保存(&M)", false, nullptr, -1, false, NeedsSong,
         false, [](App& a) { ExportMidiFile(a.GetSongDocument(), a.GetMainFrame()); }},
        {cmd::ImportMidi, File, "MIDIファイルの読み込み(&I)...", false, nullptr, -1, false, Always,
         false, [](App& a) { a.midiImport_.Run(); }},
        {cmd::ExportAudio, File, "オーディオファイルとして保存(&W)...", false, nullptr, -1, false,
         NeedsSong, false,
         [](App& a) {
             // The sound font is read from the settings when the command runs, not when the table
             // is built, so the export uses the choice in force at that moment.
             const QString notice = ExportAudioFile(a.GetSongDocument(), a.GetMainFrame(),
                                                    a.settings_.soundOutput.soundFont);
             // An empty notice stands for a cancelled, refused or failed export. The status bar
             // then keeps its text, as ExportAudioFile has already shown a message box where there
             // is something to tell.
             if (!notice.isEmpty()) {
                 a.GetMainFrame()->StatusBar()->showMessage(notice);
             }
         }},
        {cmd::Close, File, "閉じる(&C)", false, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.fileCommands_.Close(); }},
        {cmd::SystemSettings, File, "システム設定(&S)", true, nullptr, -1, false, Always, false,
         [](App& a) { a.OnSystemSettings(); }},
        {cmd::SoundOutput, File, "サウンド出力の設定(&D)...", false, nullptr, -1, false, Always,
         false, [](App& a) { a.OnSoundOutput(); }},
        {cmd::Exit, File, "終了(&X)", true, nullptr, -1, false, Always, false, nullptr},
        {cmd::Undo, Edit, "元に戻す(&U)\tCtrl+Z", false, nullptr, 3, true, NeedsUndo, false,
         [](App& a) { a.songCommands_.Undo(); }},
        // Both common keys redo; the menu text shows the first.
        {cmd::Redo, Edit, "やり直し(&R)\tCtrl+Y", false, "Ctrl+Shift+Z", 4, false, NeedsRedo, false,
         [](App& a) { a.songCommands_.Redo(); }},
        {cmd::InsertBar, Edit, "小節の挿入(&I)\tIns", true, nullptr, -1, false, ActiveView, false,
         nullptr},
        {cmd::DeleteBar, Edit, "小節の削除(&D)\tCtrl+Del", false, nullptr, -1, false, ActiveView,
         false, nullptr},
        {cmd::AddPattern, Drum, "ﾊﾟﾀｰﾝの追加(&N)\tCtrl+N", false, nullptr, 5, true, NeedsSong,
         false, [](App& a) { a.OnAddPattern(); }},
        {cmd::CopyPattern, Drum, "ﾌﾟﾘｾｯﾄからｺﾋﾟｰ(&C)...", false, nullptr, 6, false, NeedsSong,
         false, [](App& a) { a.songCommands_.CopyPattern(); }},
        {cmd::Volume, Drum, "強弱音量設定(&V)", true, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.songCommands_.EditVelocities(); }},
        {cmd::Tempo, Drum, "ﾃﾝﾎﾟ設定(&T)", false, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.songCommands_.EditTempo(); }},
        {cmd::DrumSet, Drum, "ﾄﾞﾗﾑｾｯﾄの定義(&D)", false, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.songCommands_.EditDrumSet(); }},
        // The song's feel.
        {cmd::Swing, Drum, "ｽｲﾝｸﾞ(&S)...", false, nullptr, -1, false, NeedsSong, false,
         [](App& a) { a.songCommands_.EditSwing(); }},
        {cmd::PatternList, Drum, "ﾊﾟﾀｰﾝ一覧ｳｨﾝﾄﾞｳ(&P)", true, nullptr, 7, false, Always, true,
         [](App& a) { a.OnTogglePatternList(); }},
        {cmd::LoopPlayback, Drum, "ﾙｰﾌﾟ再生(&L)", true, nullptr, 11, false, Always, true,
         [](App& a) { a.playback_.ToggleLoop(); }},
        {cmd::WindowCascade, Window, "重ねて表示(&C)", false, nullptr, -1, false, NeedsWindows,
         false, nullptr},
        {cmd::WindowTile, Window, "並べて表示(&T)", false, nullptr, -1, false, NeedsWindows, false,
         nullptr},
        {cmd::WindowArrange, Window, "ｱｲｺﾝの整列(&A)", false, nullptr, -1, false, NeedsWindows,
         false, nullptr},
        {cmd::About, Help, "Vorrel のﾊﾞｰｼﾞｮﾝ情報(&A)...", false, nullptr, -1, false, Always, false,
         [](App& a) { a.OnAbout(); }},
        // The toolbar's own buttons.
        {cmd::PlayFromStart, None, nullptr, false, nullptr, 8, true, NeedsSong, false,
         [](App& a) { a.playback_.PlayFromStart(); }},
        {cmd::PlayFromSelection, None, nullptr, false, nullptr, 9, false, NeedsSong, false,
         [](App& a) { a.playback_.PlayFromSelection(); }},
        {cmd::Stop, None, nullptr, false, nullptr, 10, false, NeedsSong, false,
         [](App& a) { a.playback_.Stop(); }},
        {cmd::SongToFront, None, nullptr, false, nullptr, 12, true, NeedsSong, false,
         [](App& a) { a.windows_.ActivateSongWindow(); }},
    };
    // The span takes its length from the array, so a new row needs no count here; a new toolbar
    // picture also needs kToolBarPictureCount in the main window to match.
    return rows;
}

// Compares the id member of each row from the front, so the first row would win if an id were
// listed twice. The pointer leads into the static array: callers may keep it and must not delete
// it.
const Row* Find(int id) {
    const std::span<const Row> rows = Table();
    const auto found = std::ranges::find(rows, id, &Row::id);
    // The end iterator has no row behind it and must not be dereferenced, so it is tested before
    // the iterator is turned into a plain pointer.
    return found == rows.end() ? nullptr : &*found;
}

} // namespace command
