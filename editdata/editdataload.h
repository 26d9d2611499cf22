#pragma once
// Loading an edit-data file: the page is replaced by the file's paper, print unit,
// wizard layout and elements, the layers re-created bottom to top and the working
// element last. The file is only read. It is checked (a compound file with a readable
// layer table and the members its elements need) before the page is cleared; anything
// that fails after that clears the page again, so no half-loaded page is ever saved
// over the user's file.

#include "document/elementui.h"
#include "document/layertable.h"
#include "editdata/editdataui.h"

#include "platform/numeric.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

inline const QString LoadOpenFailedMessage =
    QStringLiteral("セーブファイルのオープンに失敗しました");
inline const QString LoadFailedMessage = QStringLiteral("ファイル読み込みに失敗しました。");

// Room allowed beyond what a load is counted to write (thumbnails, the layer table).
inline constexpr std::int64_t WorkFolderMargin = std::int64_t(64) << 20;

// The free and total bytes of a file system.
struct TDiskRoom {
    std::int64_t Free = 0;
    std::int64_t Total = 0;
};
// The room of the file system that holds folder; nullopt when it cannot be told.
std::optional<TDiskRoom> DiskRoomOf(const QString& folder);

class TEditDataFile;
struct TEditDataTable;

// What a load of the table writes into the work folder at the view scale: every member
// it takes, as long as the member declares, and the pictures each element leaves there
// (its picture on the page, an image's picture at view scale 1, a text's or figure's
// source, the working element's view). Raises EEditDataError for a member without a
// length or declaring more than it may (MemberLimit, or more than its bytes can hold),
// which the unpacking would refuse only after the page is gone.
struct TLoadWrites {
    std::int64_t Members = 0;
    std::int64_t Pictures = 0;
};
TLoadWrites LoadWrites(TEditDataFile& file, const TEditDataTable& table, Real viewScale);
// The free room a load that writes that much needs: what it writes with WorkFolderMargin
// to spare, and twice what it writes, so that one page never takes more than half of
// what is free.
std::int64_t LoadRoomNeeded(const TLoadWrites& writes);
// Whether a load that writes that much may start: its members within MaxUnpackedTotal,
// and LoadRoomNeeded within the free room. When the room cannot be told (nullopt) only
// the first bound holds: a full disk still ends the load at the write that fails, and
// clears the page.
bool LoadFitsWorkFolder(const TLoadWrites& writes, std::optional<TDiskRoom> room);
// The refusal of a load the free room cannot take: how much it needs and how much is free.
QString LoadRoomMessage(std::int64_t needed, std::int64_t free);

// Loads fileName over the page. True when the page now holds the file. Images whose
// readers cannot read them keep their places with what was read, and are told of in one
// box once the page is there (UnreadImagesMessage).
bool LoadEditData(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& fileName);

// How many of the images a load could not read its box names; the rest are counted.
inline constexpr qsizetype UnreadImagesNamed = 10;
// The box for the images of editDataFile that could not be read, by the names they are
// shown by: "<file> の <name>は開けません。" for one, else the first UnreadImagesNamed
// names under "<file> の次の画像は開けません。" and "ほか <n> 枚" for the rest.
QString UnreadImagesMessage(const QString& editDataFile, const QStringList& names);

// Takes the image element stored under element number member, shown as displayName, out
// of an edit-data file into TmpKwdImg0.jpg (stored as JPEG) or TmpKwdImg0.bmp in
// workFolder, for reloading it, and names the file written in written. With CgRecompress
// 0 the working element takes the stored kind. False when the file, the element (or its
// name no longer matches) or its member is not there or cannot be read; the file is
// never changed.
bool ExtractEditDataImage(TDocument& doc, const QString& workFolder, const QString& editDataFile, int member,
                          const QString& displayName, QString* written = nullptr);

// The reload command's way for a working image whose source lives only in the edit-data
// file the page came from: the image taken out of that file and opened in its place,
// keeping its display name and no source path. False when it could not be taken out
// (refused with "読込みﾌｧｲﾙが存在しません。") or opened (the reader's message only); the
// element is then as it was.
bool ReloadWorkingElementFromEditData(TDocument& doc, TElementUi& ui);
