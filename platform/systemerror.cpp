/*
 * Builds the program's Japanese messages for the user. SystemErrorText gives a fixed text for
 * common system error numbers, and the other functions format messages about a file that cannot be
 * saved or an image too large for memory or for the program.
 */
#include "platform/systemerror.h"

#include <QtGlobal>

#include <cerrno>

// EACCES and EPERM share one text. Any number not listed, 0 included, reaches the default branch.
QString SystemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量が割り当て(クォータ)を超えています。");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセス権がありません。");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが発生しました。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダではないものがあります。");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎるか、循環しています。");
    case ENOMEM:
        return QStringLiteral("メモリが足りません。");
    default:
        // An unlisted number shows both itself and Qt's description of it.
        return QStringLiteral("システムエラー %1 (%2)").arg(error).arg(qt_error_string(error));
    }
}

QString NotSavedText(const QString& fileName, const QString& cause) {
    // The cause follows after a carriage return. The two-argument arg fills both placeholders in
    // one pass, so a % inside the file name is not read as a placeholder.
    return QStringLiteral("%1 を保存できません。\r%2").arg(fileName, cause);
}

QString PictureMemoryText(std::int64_t width, std::int64_t height) {
    return QStringLiteral("%1 x %2 ピクセルの画像に使うメモリが足りません。").arg(width).arg(height);
}

QString PixelMemoryText(std::uint64_t bytes) {
    return QStringLiteral("画像に使うメモリ(%1 バイト)が足りません。").arg(bytes);
}

QString PictureSizeText(std::int64_t width, std::int64_t height) {
    return QStringLiteral("%1 x %2 ピクセルの大きさの画像は扱えません。").arg(width).arg(height);
}
