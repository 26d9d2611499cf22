// Feeds arbitrary bytes to the edit-data reader. The first byte chooses what the rest
// is: 0 a whole .kwd (opened, its layer table read and bounded, every member an element
// needs unpacked into a scratch work folder), 1 a layer table alone (read, bounded and
// written again), 2 one packed member (unpacked as a picture, a text and a JPEG).
#include "editdata/editdatafile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

void ReadPage(const QByteArray& bytes) {
    static QTemporaryDir scratch;
    const QString fileName = scratch.filePath(QStringLiteral("input.kwd"));
    const QString work = scratch.filePath(QStringLiteral("work/"));
    QDir().mkpath(work);
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return;
    }
    TEditDataFile file;
    if (!file.OpenForReading(fileName))
        return;
    try {
        TEditDataTable table =
            ReadLayerTable(file.ReadMember(LayerTableMember, MaxLayerTableBytes));
        if (!CheckLayerTable(table))
            return;
        for (int n = 0; n <= LastLayer; ++n) {
            const TEditDataElement& e = table.Elements[size_t(n)];
            if (n != 0 && e.Existence != 1)
                continue;
            const QString member = ReaderMemberName(e, n);
            if (!member.isEmpty() && file.HasMember(member))
                file.ExtractEditDataStream(member, WorkFileOfMember(work, member, n),
                                           MemberLimit(member));
        }
    } catch (const EEditDataError&) {
    }
}

void ReadTable(const QByteArray& bytes) {
    TEditDataTable table = ReadLayerTable(bytes);
    if (CheckLayerTable(table))
        WriteLayerTable(table);
    StoredPaperEntry(table);
}

void Unpack(const QByteArray& bytes) {
    for (const char* name : {"Img1.bmp", "Text1.txt", "Img1.jpg"}) {
        try {
            TPackedStream::Unpack(QString::fromLatin1(name), bytes, std::int64_t(16) << 20);
        } catch (const EEditDataError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        ReadPage(bytes);
        break;
    case 1:
        ReadTable(bytes);
        break;
    default:
        Unpack(bytes);
        break;
    }
    return 0;
}
