// The sample-list scrambler: unscrambling with the same key gives the text back, and the stored
// form of any list survives the round trip.
#include "FuzzInput.h"
#include "filelist/SampleFiles.h"

using namespace strandel;
using namespace strandel::fuzz;

namespace {

class NoEvents : public EventLoop {
public:
protected:
    void runEvents() override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NoEvents events;
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    QByteArray key = parts[0];
    QByteArray text = parts[1];
    // The scrambler works on the bytes 1 to 255; a path never holds a NUL.
    text.replace('\0', QByteArray());
    if (!key.isEmpty()) {
        const QByteArray scrambled = ScrambleText(text, key, events);
        require(scrambled.size() == text.size(), "same length");
        require(!scrambled.contains('\0'), "scrambled bytes stay between 1 and 255");
        require(UnscrambleText(scrambled, key, events) == text, "unscrambled text is the text");
    }

    const QString list = QString::fromUtf8(text);
    require(plainSampleList(storedSampleList(list, events), events) == list, "stored list comes back");
    // A stored value edited by hand never breaks the reading of it.
    plainSampleList(QString::fromUtf8(bytesOf(data, size)), events);
    return 0;
}
