// The shared frame of the document readers (see document_reading.h).
#include "platform/richtext/document/document_reading.h"

#include <exception>
#include <new>

namespace {

// The order of the clauses matters: std::bad_alloc derives from std::exception, so it has to be
// caught first to get its own message. RichReadFailure has no such base and would escape without
// its clause.
bool readInto(const RichDocumentReader& read, RichDocument& out, QString* error)
{
    try {
        read(out);
        out.resetUnknownNumbers();
        return true;
    } catch (const RichReadFailure& failure) {
        if (error)
            *error = failure.message;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Out of memory");
    } catch (const std::exception&) {
        // A check the reader missed must still not take the program down.
        if (error)
            *error = QStringLiteral("Damaged document");
    }
    return false;
}

}  // namespace

bool loadRichDocument(const RichDocumentReader& read, RichDocument& target, QString* error)
{
    // The reader fills a local document, so a throw half way through loses only that one; target
    // changes by the move, after readInto has reported success.
    RichDocument loaded;
    if (!readInto(read, loaded, error))
        return false;
    target = std::move(loaded);
    return true;
}

bool insertRichDocument(const RichDocumentReader& read, RichDocument& target, int after, QString* error)
{
    RichDocument loaded;
    if (!readInto(read, loaded, error))
        return false;
    target.insertDocument(std::move(loaded), after);
    return true;
}
