#include "platform/systemerror.h"

#include <QtGlobal>

#include <cerrno>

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
    default:
        return QStringLiteral("システムエラー %1 (%2)").arg(error).arg(qt_error_string(error));
    }
}
