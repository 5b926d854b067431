// A small host agent for the tests of the agent client: it speaks the agent's side of the
// request protocol over loopback (greeting with a challenge, login levels with the passkey
// check, "<EoM>" replies, requests 102, 103, 200, 201 and 202, the configuration lock held
// per connection) and records what it received. CLI commands go to a handler the test gives,
// for example one that forwards them to the controller emulator.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

class FakeAgent {
public:
    struct Subsystem {
        std::string name;
        std::string model = "KXR59";
        std::string product = "KXR59";
        std::string firmware = "V85Z-0";
        std::string device = "\\\\.\\Scsi2:";
        std::string statusWord = "00000000000";
    };
    // What the agent answers to a CLI command (without its end marker).
    using CommandHandler = std::function<std::string(const std::string& subsystem,
                                                     const std::string& command)>;

    FakeAgent();
    ~FakeAgent();

    // Listens on a free loopback port and writes a services file naming "vnagent" on it
    // (setting KX_SERVICES_FILE); `withService` false leaves the entry out and points the
    // client's fallback port (KX_AGENT_PORT) at the agent instead.
    void start(bool withService = true);
    void stop();
    int port() const { return port_; }

    // ---- how it behaves ----
    int grantedLevel = 2;       // the configured level of the client host
    unsigned challenge = 12345;
    std::string password = "test";  // its stored form is what the agent keeps
    bool listed = true;         // false: the host is not in the client list
    std::string greeting;       // sent in place of the greeting when set (then the connection ends)
    bool refuseLocks = false;   // 201 answered with a "Validation failed" warning
    std::string unlockReply;    // sent (with its end marker) in place of the reply to a 202 when set
    int listedCount = -1;       // the count a 102 reply claims; -1: the number of subsystems
    std::string dropOnCommand;  // a 200 command (lower case) on which the agent closes the connection
    bool resetOnDrop = false;   // ... abortively (the client's receive sees the connection reset)
    bool splitReplies = false;  // replies sent in two pieces, "<EoM>" cut in the middle
    bool withholdLineFeed = false;  // the line feed after "<EoM>" sent with the next reply
    std::vector<Subsystem> subsystems;
    CommandHandler onCommand;
    // The code-load requests 211 and 212 (or the terminal's 304 and 305, served alike):
    // A 211 answered with "Begin file transfer" locks the subsystem for the connection until
    // its 212 has run. Sent in place of "Begin file transfer" to a 211 when set; the agent then ends the
    // connection, so a client that waits for more sees it closed.
    std::string transferRefusal;
    // Sent in place of the success text after the file of a 211 when set.
    std::string transferAnswer;
    // The texts of a 212, sent one by one; the last one is followed by the end marker.
    std::vector<std::string> codeLoadTexts = {"Performing code load", "Success.  Write buffer of codeload file"};

    // Every byte a 211 transfer brought, end marker included, and the announced argument.
    std::string transferBytes();
    std::string transferArgument();

    // ---- what it saw ----
    // Every text received after the login answer, and every login answer.
    std::vector<std::string> requests();
    std::vector<std::string> loginAnswers();
    int connections() const { return connections_.load(); }
    // The connection number holding the configuration lock of a subsystem, 0 when free.
    int lockHolder(const std::string& subsystem);
    // Waits until the agent has seen `n` connections end.
    bool waitForClosedConnections(int n, int timeoutMs = 5000);

    static std::string reportText(const std::string& severity, const std::string& message,
                                  const std::string& detail, const std::string& tag);

private:
    void listenLoop();
    void serve(int socket, int id);
    bool sendReply(int socket, const std::string& text);
    int login(int socket);
    void releaseLocksOf(int id);

    int listening_ = -1;
    int port_ = 0;
    std::thread listener_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string transferBytes_, transferArgument_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::vector<std::string> loginAnswers_;
    std::vector<std::pair<std::string, int>> locks_;
    std::vector<int> openSockets_;
    int closed_ = 0;
};

}  // namespace kxtest
