#pragma once
// The picture classes of the Susie plug-in formats. TSPIGraphic asks the import
// plug-ins of the plug-in list (spis.h) to decode a file or a file's bytes and holds the
// device-independent bitmap (DIB) that a plug-in returned. TSPIBitmap is the class the
// loaders use for every extension they do not know, and the class registered for every
// plug-in extension: it tries the BMP reader and the plug-ins, in an order chosen by the
// file's extension, and keeps the result as an ordinary 24-bit picture.
//
// One decoding attempt is a TInSPIAbleData: a file (the plug-ins read it themselves) or
// the bytes of one held in memory. It offers the picture to every candidate plug-in, at
// offset 0 and, for pictures that may carry a 128-byte MacBinary header, at offset 128,
// until one returns a picture whose header and memory blocks hold together.

#include "imaging/spis.h"
#include "imaging/susieplugin.h"
#include "platform/bitmapgraphic.h"
#include "platform/graphic.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class TProgressStage { psStarting, psRunning, psEnding };

// A picture's progress report: the stage, the percentage done, whether the caller should
// redraw now, the part of the picture concerned (empty when none) and a message.
using TProgressEvent = std::function<void(TGraphic* sender, TProgressStage stage, int percent, bool redrawNow,
                                          const QRect& rect, const QString& message)>;

// What a plug-in's BITMAPINFO and bits describe, once both blocks have been checked.
struct TDibLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0; // biHeight as given: negative for rows stored top-down
    int BitCount = 0;
    std::uint32_t Colours = 0;   // entries of the colour table
    std::int64_t HeaderSize = 0; // 40 + 4 x Colours
    std::int64_t ImageSize = 0;  // rows padded to 4 bytes, times |Height|
};

// Checks a decoded picture before anything of it is read: an uncompressed DIB with a
// 40-byte header, a positive width, a height other than 0, 1 to 32 bits per pixel, at
// most 2^bits colours (256 for 8 bits when biClrUsed is 0), a size the picture classes
// accept (its 24-bit picture, as every reader counts; the plug-in's own block is the
// plug-in's), and blocks at least as long as the header, the colour table and the rows
// need. nullopt when anything is amiss.
std::optional<TDibLayout> CheckPluginDib(SpiHandle info, SpiHandle bits);

class TSPIGraphic;

// One decoding attempt for one TSPIGraphic.
class TInSPIAbleData {
public:
    TInSPIAbleData(TSPIGraphic* owner, QString sourceName);
    virtual ~TInSPIAbleData();
    TInSPIAbleData(const TInSPIAbleData&) = delete;
    TInSPIAbleData& operator=(const TInSPIAbleData&) = delete;

    // Offers the picture to the candidate plug-ins; true when one gave a picture.
    bool Load();

    bool NoPicture() const { return !hInfo_ || !hBits_; }
    // Frees both picture blocks and the text information of the picture record.
    void FreePicture();
    // Takes over two blocks made with SpiLocalAlloc (a copy of another picture).
    void AdoptPicture(SpiHandle info, SpiHandle bits);
    // Hands the bits block over to the caller, who frees it; the picture is gone.
    SpiHandle TakeBits();

    // The checked picture; valid while NoPicture() is false.
    const TDibLayout& Layout() const { return layout_; }
    const std::uint8_t* BitmapInfo() const;
    const std::uint8_t* Bits() const;
    SpiHandle InfoHandle() const { return hInfo_; }
    SpiHandle BitsHandle() const { return hBits_; }

    // The record of the last GetPictureInfo call and whether that call succeeded.
    const SpiPictureInfo& PictureInfo() const { return info_; }
    bool PictureInfoOk() const { return infoOk_; }

    const QString& SourceName() const { return sourceName_; }
    TSPIGraphic* Owner() const { return owner_; }
    // Copied from the owner's OnProgress before decoding.
    TProgressEvent Progress;

protected:
    // Copies at most len bytes of the source's start into buf; failures leave it as it is.
    virtual void ReadHeader(std::uint8_t* buf, std::size_t len) = 0;
    // May the picture be looked for at this offset?
    virtual bool OffsetAllowed(std::int64_t offset) const = 0;
    virtual int LoadPictureInfo(TInSPI& spi, std::int64_t offset, SpiPictureInfo& info) = 0;
    virtual int LoadPreview(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) = 0;
    virtual int LoadPicture(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) = 0;

private:
    std::vector<TInSPI*> ListCandidateLoaders() const;
    void TryLoader(TInSPI& spi, const std::uint8_t* header, std::int64_t offset);
    void GetPictureInfoFrom(TInSPI& spi, std::int64_t offset);
    // Calls load, keeping the handles only when the call succeeded.
    void TakePicture(const std::function<int(SpiHandle&, SpiHandle&)>& load);
    void Report(TProgressStage stage, int percent, const QString& message) const;

    TSPIGraphic* owner_;
    QString sourceName_;
    SpiHandle hInfo_ = nullptr;
    SpiHandle hBits_ = nullptr;
    TDibLayout layout_;
    SpiPictureInfo info_{};
    bool infoOk_ = false;
};

// The plug-ins read the file themselves, at the offset of the picture.
class TInSPIAbleFromFile : public TInSPIAbleData {
public:
    TInSPIAbleFromFile(TSPIGraphic* owner, const QString& fileName);

protected:
    void ReadHeader(std::uint8_t* buf, std::size_t len) override;
    bool OffsetAllowed(std::int64_t) const override { return true; }
    int LoadPictureInfo(TInSPI& spi, std::int64_t offset, SpiPictureInfo& info) override;
    int LoadPreview(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) override;
    int LoadPicture(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) override;

private:
    QByteArray encodedName_;
};

// The plug-ins get the bytes after the offset and their count.
class TInSPIAbleFromStream : public TInSPIAbleData {
public:
    TInSPIAbleFromStream(TSPIGraphic* owner, const QString& fileName, QByteArray bytes);

protected:
    void ReadHeader(std::uint8_t* buf, std::size_t len) override;
    // Only offsets inside the bytes: a short stream is never handed over past its end.
    bool OffsetAllowed(std::int64_t offset) const override { return offset == 0 || bytes_.size() > offset; }
    int LoadPictureInfo(TInSPI& spi, std::int64_t offset, SpiPictureInfo& info) override;
    int LoadPreview(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) override;
    int LoadPicture(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) override;

private:
    QByteArray bytes_;
};

// The progress routine handed to GetPicture and GetPreview; data is the decoding
// attempt. Reports MulDiv(num, 97, denom) + 2 percent to its progress handler; answers
// 1 (stop) when the handler raises EAbort, else 0.
extern "C" int PluginProgressCallback(int num, int denom, intptr_t data);

// A picture that the plug-ins decode.
class TSPIGraphic : public TGraphic {
public:
    TSPIGraphic();
    ~TSPIGraphic() override;

    // Raises EInvalidGraphic "Susie Plugins could not decode" when no plug-in gives a picture.
    void LoadFromFile(const QString& fileName) override;
    void LoadFromStream(const QByteArray& bytes) override { LoadFromStreamWithName(bytes, QString()); }
    // fileName chooses the plug-ins to try first and is given to IsSupported; may be empty.
    virtual void LoadFromStreamWithName(const QByteArray& bytes, const QString& fileName);
    // A BMP file of the DIB as the plug-in gave it.
    QByteArray SaveToStream() const override;

    int Width() const override;
    int Height() const override; // rows, also of a DIB stored top-down
    bool Empty() const override { return !source_ || source_->NoPicture(); }
    void Draw(QPainter& painter, const QRect& rect) const override;
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override;

    // The DIB's colour table; empty for pictures without one.
    QList<QRgb> Palette() const;
    bool FourBit() const;
    int Colours() const;
    // A new picture of the class made by graphicClass, read from the BMP file of this
    // one; this picture's data is released first.
    std::unique_ptr<TGraphic> ConvertTo(const TGraphicFactory& graphicClass);
    // The picture as a 24-bit one (Format_BGR888); this graphic is empty afterwards. The
    // rows become it in the plug-in's own block (closed up, or spread out in the block
    // made larger), so the picture is held once at any depth.
    QImage TakeImage();

    const TInSPIAbleData* Source() const { return source_.get(); }
    TProgressEvent OnProgress;

private:
    void ClearPicture();
    void Decode(std::unique_ptr<TInSPIAbleData> source);

    std::unique_ptr<TInSPIAbleData> source_;
};

// The picture class of every plug-in extension: the BMP reader and the plug-ins, the
// result kept as a 24-bit picture; a 4-bit plug-in picture also leaves its palette.
class TSPIBitmap : public TBitmapGraphic {
public:
    using TBitmapGraphic::Assign;

    // Raise EInvalidGraphic "Susie Plugins could not decode" when neither reader can.
    void LoadFromFile(const QString& fileName) override;
    void LoadFromStream(const QByteArray& bytes) override { LoadFromStreamWithName(bytes, QString()); }
    virtual void LoadFromStreamWithName(const QByteArray& bytes, const QString& fileName);

    // A plug-in picture becomes a 24-bit one (its palette kept when it has 4 bits); any
    // other picture is copied.
    void Assign(const TGraphic& source);
    // Takes the picture one of the readers made; nullptr raises "Susie Plugins could not decode".
    virtual void AssignFromGraphic(std::unique_ptr<TGraphic> graphic);

    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TSPIBitmap>(*this); }

    const QList<QRgb>& Palette() const { return palette_; }
    TProgressEvent OnProgress;

private:
    template <class Load>
    void LoadByLoaders(const QString& fileName, const Load& load);
    void ForwardProgress(TProgressStage stage, int percent, bool redrawNow, const QRect& rect,
                         const QString& message);

    QList<QRgb> palette_;
};
