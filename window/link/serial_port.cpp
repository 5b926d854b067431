#include "window/link/serial_port.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"

namespace kxwin {

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

void CSerialPort::Configure(const SerialSettings& settings) {
    m_portName = settings.portName;
    m_baudRate = settings.baudRate;
    m_parity = static_cast<std::uint8_t>(settings.parity);
    m_dataBits = static_cast<std::uint8_t>(settings.dataBits);
    m_stopBits = static_cast<std::uint8_t>(settings.stopBits);
}

int CSerialPort::Open() {
    if (m_port.isOpen()) return 0;
    platform::SerialSettings line;
    line.baudRate = m_baudRate;
    line.dataBits = m_dataBits;
    line.parity = static_cast<platform::Parity>(m_parity);
    line.stopBits = static_cast<platform::StopBits>(m_stopBits);
    line.xonXoff = true;
    if (int err = m_port.open(m_portName, line); err != 0) return err;
    m_stopEvent.reset();
    m_receiving = 0;
    m_reader = std::thread([this] { readerThread(); });
    return 0;
}

void CSerialPort::Close() {
    if (!m_port.isOpen()) return;
    m_stopEvent.set();
    m_port.abortRead();  // a read waiting for a byte ends at once
    if (m_reader.joinable()) m_reader.join();
    m_stopEvent.reset();
    m_port.close();
    m_receiving = 0;
    // What came after the command's last Read must not turn up as the next command's reply.
    while (m_queue.GetEntry(0)) {
    }
}

int CSerialPort::Write(const std::string& text) { return m_port.write(text); }

void CSerialPort::queueText(std::string& text) {
    m_queue.PutEntry(std::make_unique<CSerialText>(std::move(text)));
    text.clear();
}

void CSerialPort::readerThread() {
    if (m_stopEvent.wait(kReaderStartWait.ms())) {
        m_receiving = 0;
        return;
    }
    const platform::Millis silence = kSilenceWait.ms();
    std::string text;
    text.reserve(1024);
    // What the line holds is taken in one read; the silence rule is the same, since a read
    // gives nothing only when no byte came for the whole silence.
    char piece[kReadPiece];
    for (;;) {
        platform::SerialRead r = m_port.read(piece, sizeof piece, silence);
        if (m_stopEvent.isSet()) break;
        if (r.error == 0 && r.count > 0) {
            m_receiving = 1;
            // A controller that never pauses still cannot overfill the buffer: the text is
            // handed on in full pieces, which the command joins again.
            for (size_t at = 0; at < r.count;) {
                const size_t n = std::min(r.count - at, m_textBufferSize - text.size());
                text.append(piece + at, n);
                at += n;
                if (text.size() >= m_textBufferSize) queueText(text);
            }
            continue;
        }
        if (r.error == 0) {
            // Silence: the text collected so far is complete.
            if (!text.empty()) {
                queueText(text);
                m_receiving = 0;
            }
            continue;
        }
        std::printf("Error = %d\n", r.error);
        std::fflush(stdout);
        if (r.error == platform::kErrorOperationAborted) {
            if (m_port.clearErrors() != 0) break;
            continue;
        }
        if (m_stopEvent.wait(kReadErrorPause.ms())) break;
    }
    m_receiving = 0;
}

std::optional<std::string> CSerialPort::Read(platform::Millis waitMs) {
    for (;;) {
        if (auto e = m_queue.GetEntry(waitMs)) return e->GetText();
        if (m_receiving.load() == 0) {
            // The reader may have queued a text between the time-out and now.
            if (auto e = m_queue.GetEntry(0)) return e->GetText();
            return std::nullopt;
        }
    }
}

std::string CSerialPort::ReadReply(platform::Millis firstWaitMs, platform::Millis nextWaitMs) {
    std::string reply;
    const size_t bound = platform::replyBound();
    m_replyPassedBound = false;
    auto text = Read(firstWaitMs);
    while (text) {
        if (reply.size() + text->size() > bound) {
            m_replyPassedBound = true;
            return {};
        }
        reply += *text;
        text = Read(nextWaitMs);
    }
    return reply;
}

}  // namespace kxwin
