/*
 * Answers the link's transport calls from a SetFileDocument shared with its owner. Reads copy
 * bytes from the image, and writes go through the document's change. setPowerMode and close do
 * nothing.
 */
#include "setfile/set_file_transport.h"

namespace orvo {

namespace {

constexpr int PageSize = 16;

} // namespace

SetFileTransport::SetFileTransport(std::shared_ptr<SetFileDocument> document)
    : m_document(std::move(document)) {}

PontisReply SetFileTransport::setPowerMode(std::int16_t) {
    return {};
}

PontisReply SetFileTransport::readMemory(std::uint16_t address, std::uint8_t length, bool ram,
                                         bool) {
    // A length of 0 asks for a whole 16-byte page.
    const int count = length == 0 ? PageSize : length;
    QByteArray bytes(count, ram ? '\0' : '\xFF');
    if (!ram) {
        const QByteArray held = m_document->bytes(
            address, qMin<qint32>(count, qMax<qint32>(0, m_document->size() - address)));
        bytes.replace(0, held.size(), held);
    }
    PontisReply reply;
    reply.setData(bytes);
    return reply;
}

PontisReply SetFileTransport::writeMemory(std::uint16_t address, const QByteArray& data, bool ram) {
    if (ram)
        return PontisReply::failure(PontisReply::Failed,
                                    QStringLiteral("A set file holds no RAM: nothing written"));
    // change refuses a write that is not wholly inside the image and leaves the document
    // unchanged. That refusal is reported as a range failure.
    if (!m_document->change(address, data))
        return PontisReply::failure(
            PontisReply::Failed | PontisReply::Range,
            QStringLiteral("The set file holds %1 bytes: nothing written at %2")
                .arg(m_document->size())
                .arg(address));
    return {};
}

QString SetFileTransport::description() const {
    return QStringLiteral("the set file ") + m_document->path();
}

} // namespace orvo
