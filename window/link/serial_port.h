// The host COM port cabled to the controller's maintenance terminal. While the port is open a
// reader thread reads it one byte at a time and cuts the input into texts at every pause of
// 250 ms; the texts wait in a queue from which the command collects the reply.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/sync.h"
#include "platform/serial/serial_port.h"
#include "window/link/named_wait.h"
#include "window/link/queue.h"

namespace kxwin {

// The line settings a serial connection hands to its port.
struct SerialSettings {
    std::string portName = "COM1";
    int baudRate = 9600;
    int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int dataBits = 8;
    int stopBits = 0;  // 0 one, 1 one and a half, 2 two
    int replyWait = 10;  // seconds; used by the transport, not by the port
};

class CSerialPort {
public:
    // Silence that ends a text, and the reader's pause before its first read.
    static constexpr LinkWait kSilenceWait{"SerialSilence", 250};
    static constexpr LinkWait kReaderStartWait{"SerialReaderStart", 250};
    // After a read error other than an aborted read.
    static constexpr LinkWait kReadErrorPause{"SerialReadErrorPause", 5000};
    // How long a command waits for the first text of its reply and for each further one.
    static constexpr LinkWait kFirstTextWait{"SerialFirstText", 300000};
    static constexpr LinkWait kNextTextWait{"SerialNextText", 7000};
    // The reader's text buffer; longer input without a pause is split into texts this long.
    static constexpr size_t kTextBufferSize = 100000;
    // A program's own text buffer size, for the next Open.
    void SetTextBufferSize(size_t size) { m_textBufferSize = size > 0 ? size : kTextBufferSize; }
    // The most bytes the reader takes from the line at a time.
    static constexpr size_t kReadPiece = 4096;

    CSerialPort();
    ~CSerialPort();  // closes the port
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Stores the line settings for the next Open (the reply wait is not used here).
    void Configure(const SerialSettings& settings);
    // 0, or the system error number (the port then stays closed). An open port gives 0.
    int Open();
    // Ends the reader thread and closes the port; input not yet read is lost.
    void Close();
    bool IsOpen() const { return m_port.isOpen(); }
    // 0, or the system error number.
    int Write(const std::string& text);
    // The next received text, waiting up to waitMs of platform time; while the reader is in
    // the middle of a text the wait starts again. nullopt when nothing came.
    std::optional<std::string> Read(platform::Millis waitMs);
    // The reply of a command: the first text waited for up to firstWaitMs, then further
    // texts each waited for up to nextWaitMs, joined in order; empty when nothing came, and
    // empty with ReplyPassedBound() when the texts passed platform::replyBound() (a reply is
    // never cut).
    std::string ReadReply(platform::Millis firstWaitMs, platform::Millis nextWaitMs);
    bool ReplyPassedBound() const { return m_replyPassedBound; }

    const std::string& GetPortName() const { return m_portName; }
    int GetBaudRate() const { return m_baudRate; }
    // 1 while the reader has started a text it has not yet queued.
    int IsReceiving() const { return m_receiving.load(); }

private:
    void readerThread();
    void queueText(std::string& text);

    std::atomic<int> m_receiving{0};
    bool m_replyPassedBound = false;
    platform::SerialPort m_port;
    platform::Event m_stopEvent{false};
    CQueue m_queue;
    std::thread m_reader;
    std::string m_portName = "COM1";
    int m_baudRate = 9600;
    size_t m_textBufferSize = kTextBufferSize;
    std::uint8_t m_dataBits = 8;
    std::uint8_t m_parity = 0;
    std::uint8_t m_stopBits = 0;
};

}  // namespace kxwin
