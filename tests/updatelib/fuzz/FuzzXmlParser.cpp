// libFuzzer target over the XML loader: any bytes, read in one of several code pages, must load
// or fail with a parse error, and what loads must write back and load again, without a crash,
// a hang or a leak.

#include "framework/Exception.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TKyTextStream.h"
#include "xml/TXMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const uint16_t codePages[] = {cpUtf8, cpUtf16, cpUtf32, 1252, 1251, 932};
    const uint16_t codePage = codePages[data[0] % (sizeof codePages / sizeof codePages[0])];
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        TXMLRef<TXMLDocument> document(new TXMLDocument());
        document->SetPreserveWhiteSpace((data[0] & 0x80) == 0);
        TKyMemoryStream input(bytes);
        if (!document->LoadFromStream(&input, codePage))
            return 0;
        document->SelectNodes(u"//*[@id]");
        document->GetXml();
        TKyMemoryStream output;
        document->SaveToStream(&output, uint8_t(data[0] % 3), codePage);
        TXMLRef<TXMLDocument> again(new TXMLDocument());
        TKyMemoryStream reread(output.Bytes());
        again->LoadFromStream(&reread, codePage);
    } catch (const Exception &) {
        // "Invalid node" and conversion failures end a load with an exception by design.
    }
    return 0;
}
