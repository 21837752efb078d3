// The simulated modem as a terminal sees it, driven without a line and with
// its answer delays at zero.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "modem.h"

using namespace modemsim;

namespace {

// Plays the terminal's side of a conversation with the simulated modem and compares its answers
// byte for byte, down to the CR LF pairs. Time is the number in `now`, which settle() moves on, so
// delays pass without real waiting. type() and command() put bytes in, settle() runs the timers
// that are due and takes the output; an injected message shows up in the next settle(). Settings
// last for the whole test, so later steps build on earlier ones. Tests about timing replace the
// modem with one that keeps its delays.
class ModemsimModem : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // Sets the delays to zero whatever `config` says, so a test that needs real delays builds its
  // Modem itself. The start-up indications go to boot_output and stay out of the first answer a
  // test compares.
  void start(ModemConfig config = ModemConfig{}) {
    config.timing = config.timing.instant();
    modem = std::make_unique<Modem>(config, now);
    boot_output = settle();
  }
  // Runs the modem's timers up to `seconds` from now and takes what it wrote.
  std::string settle(double seconds = 0) {
    // With 0 seconds the clock stands still, yet advance() is needed to run what is already due;
    // without it the answer to bytes just received would not be there to take.
    now += seconds;
    modem->advance(now);
    return modem->take_output();
  }
  std::string type(const std::string& bytes) {
    modem->receive(bytes, now);
    return settle();
  }
  std::string command(const std::string& line) { return type(line + "\r"); }
  // The transceiver's set-up: echo off, text mode, full headers, direct delivery.
  void text_mode_setup() {
    // ATE0 comes first, but its own line is still echoed, and AT+CSMS=1 answers with a line of its
    // own, so OK is searched for instead of compared. AT+CSMS=1 is what makes directly delivered
    // messages wait for AT+CNMA.
    for (const char* line : {"ATE0", "AT+CMEE=1", "AT+CMGF=1", "AT+CSDH=1", "AT+WUSS=1", "AT+CSMS=1",
                             "AT+WIND=9", "AT+CNMI=2,2,0,0,0"})
      ASSERT_NE(command(line).find("\r\nOK\r\n"), std::string::npos) << line;
  }
  // The fixed sender and time let tests compare whole headers. Route::Auto leaves the path to the
  // AT+CNMI setting: 2,2 delivers directly, 2,1 stores and notifies.
  Injection message(const std::string& text, Route route = Route::Auto) {
    Injection m;
    m.sender = "+4912345";
    m.text = text;
    m.route = route;
    m.timestamp = Timestamp::parse("08/01/02,10:20:30+04");
    return m;
  }

  double now = 1000;
  std::unique_ptr<Modem> modem;
  std::string boot_output;
};

TEST_F(ModemsimModem, StartsWithItsIndicationsAndEcho) {
  EXPECT_EQ(boot_output, "\r\n+WIND: 1\r\n\r\n+WIND: 4\r\n");
  // The echo includes the CR that was typed and the answer starts with CR LF, hence two CRs in a
  // row.
  EXPECT_EQ(command("AT"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(command("ATE0"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(command("AT"), "\r\nOK\r\n");
  EXPECT_EQ(command("AT+CGMI;+CGSN"), "\r\nZEPT\r\n\r\n356938035643809\r\n\r\nOK\r\n");
  // ATV0 already governs its own answer: 0 stands for OK and 4 for ERROR, each ended by a CR
  // alone.
  EXPECT_EQ(command("ATV0"), "0\r");
  EXPECT_EQ(command("AT+FOO"), "4\r");
}

TEST_F(ModemsimModem, AnswersBadLinesWithErrorAndGoesOn) {
  command("ATE0");
  for (const char* line : {"AT+FOO", "AT+CMGF=\"1", "AT+CMGF=7", "AT+CMGF", "ATE5", "AT+CPMS=\"XX\"", "AT+",
                           "AT+CSCS=\"EBCDIC\""}) {
    std::string answer = command(line);
    EXPECT_TRUE(answer.find("ERROR") != std::string::npos) << line << " gave " << answer;
    // A plain AT after each bad line shows that nothing of it lingers, such as the quote left open
    // in AT+CMGF="1.
    EXPECT_EQ(command("AT"), "\r\nOK\r\n") << "after " << line;
  }
  // Line noise and the echo of the modem's own answers are not commands.
  EXPECT_EQ(command("OK"), "");
  EXPECT_EQ(command("\x1b"), "");
  EXPECT_EQ(type("xxAT\r"), "\r\nOK\r\n");
  // An over-long line is refused as a whole.
  EXPECT_EQ(command("AT+CSQ" + std::string(2000, ' ')), "\r\nERROR\r\n");
  EXPECT_EQ(command("AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

TEST_F(ModemsimModem, SurvivesRandomInput) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) {
      static const char pieces[] = "AT+CMGSLRDF=?\";,0129\r\n\x1a\x1b \"HEXUCS";
      // About a quarter of the bytes are arbitrary, the rest come from pieces of real commands, so
      // that some input gets past the AT and can open or end a message body. The -1 leaves out the
      // literal's closing zero byte.
      bytes.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256) : pieces[random() % (sizeof pieces - 1)]);
    }
    type(bytes);
    settle(0.5);
  }
  // Esc and CR end whatever body or half line the noise left open, and 20 seconds let pending
  // timers run out. The noise may have switched the echo, so ATE0 sets it and its answer is not
  // compared.
  type("\x1b\r");
  settle(20);
  type("ATE0\r");
  EXPECT_EQ(command("AT"), "\r\nOK\r\n");
}

TEST_F(ModemsimModem, ReportsErrorsAsAskedByCmee) {
  command("ATE0");
  modem->remove_sim();
  EXPECT_EQ(settle(), "\r\n+WIND: 0\r\n");
  // The same failure is asked for under each setting: 0 gives a bare ERROR, 1 the number, 2 the
  // words. The SIM has to stay out until the last of these checks.
  EXPECT_EQ(command("AT+CPIN?"), "\r\nERROR\r\n");
  command("AT+CMEE=1");
  EXPECT_EQ(command("AT+CPIN?"), "\r\n+CME ERROR: 10\r\n");
  command("AT+CMEE=2");
  EXPECT_EQ(command("AT+CPIN?"), "\r\n+CME ERROR: SIM not inserted\r\n");
  // Message commands answer with their own codes whatever the mode.
  command("AT+CMEE=0");
  EXPECT_EQ(command("AT+CMGS=123"), "\r\n+CMS ERROR: 310\r\n");
  command("AT+CREG=1");
  modem->insert_sim();
  // Registration is reported because AT+CREG=1 was set before the SIM went back in; it comes after
  // the two start-up indications.
  EXPECT_EQ(settle(), "\r\n+WIND: 1\r\n\r\n+WIND: 4\r\n\r\n+CREG: 1\r\n");
  EXPECT_EQ(command("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CREG?"), "\r\n+CREG: 1,1\r\n\r\nOK\r\n");
}

TEST_F(ModemsimModem, TakesTheTransceiverSetUp) {
  text_mode_setup();
  EXPECT_EQ(command("AT+CSMS=1"), "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CNMI?"), "\r\n+CNMI: 2,2,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+WIND?"), "\r\n+WIND: 9\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CPMS?"), "\r\n+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30\r\n\r\nOK\r\n");
  // One name changes the first memory only: ME has 99 places, while the other two stay on SM with
  // its 30. The answer to a setting gives used and total without the names, unlike the query
  // above.
  EXPECT_EQ(command("AT+CPMS=\"ME\""), "\r\n+CPMS: 0,99,0,30,0,30\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CPMS=\"SM\",\"SM\",\"SM\""), "\r\n+CPMS: 0,30,0,30,0,30\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT&W"), "\r\nOK\r\n");
  EXPECT_EQ(command("AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
  modem->set_signal(9, 3);
  EXPECT_EQ(command("AT+CSQ"), "\r\n+CSQ: 9,3\r\n\r\nOK\r\n");
}

// One message to send: the AT+CSMP and AT+CSCS lines that say how the body is to be read, the
// body's raw bytes, and the alphabet and UTF-8 text the modem must record.
struct TextSend {
  const char* name;
  const char* csmp;
  const char* cscs;
  std::string body;
  const char* alphabet;
  std::string recorded;
};

TEST_F(ModemsimModem, SendsInTextModeWithTheCharacterSetApplied) {
  text_mode_setup();
  // The last number of AT+CSMP picks the alphabet sent: 0 is GSM, 4 is 8-bit, 8 is UCS-2. AT+CSCS
  // says how the typed bytes are read. Thus 82 in code page 437 is é, while in the GSM alphabet 11
  // is an underscore and 04 is è. For UCS-2 four hex digits make a character, 0048 00E9 20AC
  // giving Hé€; with HEX and the GSM alphabet two do, 48 giving H.
  const TextSend cases[] = {
      {"code page", "AT+CSMP=1,167,0,0", "AT+CSCS=\"PCCP437\"", "Caf\x82 +1", "gsm7", "Café +1"},
      {"8-bit", "AT+CSMP=1,167,0,4", "AT+CSCS=\"GSM\"", "Caf\xE9", "8bit", "Café"},
      {"UCS-2", "AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\"", "004800E920AC", "ucs2", "Hé€"},
      {"GSM", "AT+CSMP=17,167,0,0", "AT+CSCS=\"GSM\"", "a\x11\x04", "gsm7", "a_è"},
      {"hex digits of the alphabet", "AT+CSMP=17,167,0,0", "AT+CSCS=\"HEX\"", "48656C6C6F", "gsm7", "Hello"},
  };
  // Serves as both the count of messages and the next expected reference: the first message is
  // answered with +CMGS: 0, after which one is recorded.
  int sent = 0;
  for (const TextSend& c : cases) {
    command(c.csmp);
    command(c.cscs);
    // As the transceiver writes it: the command, CR LF, then the body after the prompt.
    EXPECT_EQ(type("AT+CMGS=+4912345\r\n"), "\r\n> ") << c.name;
    // The line feed sent after the command's CR must not count as the start of the body; the
    // recorded text would show it.
    std::string answer = type(c.body + "\x1a");
    EXPECT_EQ(answer, "\r\n+CMGS: " + std::to_string(sent) + "\r\n\r\nOK\r\n") << c.name;
    ++sent;
    // Stops the test here if nothing was recorded, since back() on an empty list is undefined.
    ASSERT_EQ(modem->submitted().size(), static_cast<size_t>(sent)) << c.name;
    const SubmittedMessage& m = modem->submitted().back();
    EXPECT_EQ(m.number, "+4912345") << c.name;
    EXPECT_EQ(m.number_type, 145) << c.name;
    EXPECT_STREQ(alphabet_name(m.alphabet), c.alphabet) << c.name;
    EXPECT_EQ(m.text, c.recorded) << c.name;
    EXPECT_FALSE(m.pdu_mode);
  }
}

TEST_F(ModemsimModem, RefusesBodiesItCannotSend) {
  text_mode_setup();
  command("AT+CSMP=1,167,0,8");
  type("AT+CMGS=123\r");
  EXPECT_EQ(type("00E\x1a"), "\r\n+CMS ERROR: 305\r\n") << "odd hex digits";
  command("AT+CSMP=1,167,0,0");
  type("AT+CMGS=123\r");
  // A single message holds 160 characters of the GSM alphabet, so 161 is the first length refused.
  // Refused bodies use up no reference: the 160 characters that follow still get +CMGS: 0.
  EXPECT_EQ(type(std::string(161, 'a') + "\x1a"), "\r\n+CMS ERROR: 305\r\n") << "161 characters";
  type("AT+CMGS=123\r");
  EXPECT_EQ(type(std::string(160, 'a') + "\x1a"), "\r\n+CMGS: 0\r\n\r\nOK\r\n") << "160 characters";
  // A bad number is refused at once, with no prompt, so no body has to be typed or given up.
  EXPECT_EQ(command("AT+CMGS=\"12a3\""), "\r\n+CMS ERROR: 305\r\n");
  EXPECT_EQ(command("AT+CMGS=\"\""), "\r\n+CMS ERROR: 305\r\n");
  // Esc gives the message up.
  type("AT+CMGS=123\r");
  EXPECT_EQ(type("never sent\x1b"), "\r\nOK\r\n");
  EXPECT_EQ(modem->submitted().size(), 1u);
}

TEST_F(ModemsimModem, DeliversDirectlyAndWantsTheAcknowledgement) {
  text_mode_setup();
  EXPECT_EQ(modem->inject(message("Hello")), "OK delivered");
  // The last field is the length of the text: 5 for Hello, 6 for Second below. The two fields
  // before it are the service centre and its number type.
  EXPECT_EQ(settle(), "\r\n+CMT: \"+4912345\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+15550000000\",145,5\r\nHello\r\n");
  // A second message waits until the first is acknowledged.
  modem->inject(message("Second"));
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(command("AT+CNMA"), "\r\nOK\r\n\r\n+CMT: \"+4912345\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+15550000000\",145,6\r\nSecond\r\n");
  // This acknowledges the second message, which the first AT+CNMA had released. With none
  // outstanding, the next one gets error 340.
  EXPECT_EQ(command("AT+CNMA"), "\r\nOK\r\n");
  EXPECT_EQ(command("AT+CNMA"), "\r\n+CMS ERROR: 340\r\n");

  // Short headers and the dcs of a UCS-2 message.
  command("AT+CSDH=0");
  modem->inject(message("Hi"));
  // Without full headers the line ends after the time. This message too must be acknowledged, or
  // the next one would be held back.
  EXPECT_EQ(settle(), "\r\n+CMT: \"+4912345\",,\"08/01/02,10:20:30+04\"\r\nHi\r\n");
  command("AT+CNMA");
  command("AT+CSDH=1");
  Injection ucs2 = message("é");
  ucs2.alphabet = Alphabet::Ucs2;
  modem->inject(ucs2);
  // A UCS-2 text is written as hex digits, but the length counts octets: é is 00E9, four digits
  // and length 2.
  EXPECT_EQ(settle(), "\r\n+CMT: \"+4912345\",,\"08/01/02,10:20:30+04\",145,4,0,8,\"+15550000000\",145,2\r\n00E9\r\n");
}

TEST_F(ModemsimModem, WithoutAcknowledgementStopsDirectDelivery) {
  text_mode_setup();
  modem->inject(message("Lost?"));
  EXPECT_NE(settle().find("+CMT:"), std::string::npos);
  // 16 seconds without AT+CNMA are enough for the modem to give up; it then sets the second
  // AT+CNMI value from 2 to 0 by itself.
  settle(16);
  EXPECT_EQ(command("AT+CNMI?"), "\r\n+CNMI: 2,0,0,0,0\r\n\r\nOK\r\n");
  // Nothing is lost: the network delivered it again, into memory.
  std::string listing = command("AT+CMGL=\"REC UNREAD\"");
  // Full headers add just the number type and the length to a list entry, fewer fields than +CMGR
  // shows.
  EXPECT_NE(listing.find("+CMGL: 1,\"REC UNREAD\",\"+4912345\",,\"08/01/02,10:20:30+04\",145,5\r\nLost?\r\n"),
            std::string::npos)
      << listing;
}

TEST_F(ModemsimModem, StoresNotifiesReadsListsAndDeletes) {
  text_mode_setup();
  command("AT+CNMI=2,1,0,0,0");
  EXPECT_EQ(modem->inject(message("Stored")), "OK stored SM 1");
  EXPECT_EQ(settle(), "\r\n+CMTI: \"SM\",1\r\n");
  // Route::Silent stores without the +CMTI notice, even though AT+CNMI asks for one.
  EXPECT_EQ(modem->inject(message("Quiet", Route::Silent)), "OK stored SM 2");
  EXPECT_EQ(settle(), "");
  Injection in_me = message("In ME", Route::Silent);
  in_me.memory = Memory::Modem;
  EXPECT_EQ(modem->inject(in_me), "OK stored ME 1");
  // The message in ME is not counted, as all three memories are set to SM. Places are numbered per
  // memory, which is why it got 1 there too.
  EXPECT_EQ(command("AT+CPMS?"), "\r\n+CPMS: \"SM\",2,30,\"SM\",2,30,\"SM\",2,30\r\n\r\nOK\r\n");

  const std::string header = "\"+4912345\",,\"08/01/02,10:20:30+04\",145,4,0,0,\"+15550000000\",145,6";
  // Reading changes the status, so the same command answers REC UNREAD once and REC READ after
  // that. The listing below therefore finds message 2 alone.
  EXPECT_EQ(command("AT+CMGR=1"), "\r\n+CMGR: \"REC UNREAD\"," + header + "\r\nStored\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGR=1"), "\r\n+CMGR: \"REC READ\"," + header + "\r\nStored\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGL=\"REC UNREAD\""),
            "\r\n+CMGL: 2,\"REC UNREAD\",\"+4912345\",,\"08/01/02,10:20:30+04\",145,5\r\nQuiet\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGL=\"REC UNREAD\""), "\r\nOK\r\n") << "listing marks them read";
  EXPECT_EQ(command("AT+CMGL=\"ALL\"").find("+CMGL: 1,\"REC READ\""), 2u);
  EXPECT_EQ(command("AT+CMGD=1"), "\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGR=1"), "\r\n+CMS ERROR: 321\r\n");
  // 31 lies beyond the 30 places of SM and gets the same error as the emptied place 1.
  EXPECT_EQ(command("AT+CMGR=31"), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(command("AT+CPMS=\"ME\""), "\r\n+CPMS: 1,99,1,30,1,30\r\n\r\nOK\r\n");
  EXPECT_NE(command("AT+CMGR=1").find("In ME"), std::string::npos);
  // The second value 4 deletes the whole memory, whatever the index before it.
  EXPECT_EQ(command("AT+CMGD=1,4"), "\r\nOK\r\n");
  EXPECT_EQ(modem->memory(Memory::Modem).used(), 0);
}

TEST_F(ModemsimModem, DeliversInTheCharacterSetOfCscs) {
  text_mode_setup();
  command("AT+CNMI=2,1,0,0,0");
  modem->inject(message("Hello é"));
  settle();
  // Reads the same stored message again under another character set. The search starts at 2 to
  // skip the opening CR LF, finds the end of the header, and the text runs from there to the next
  // CR LF.
  auto text_of = [this](const char* cscs) {
    command(std::string("AT+CSCS=\"") + cscs + "\"");
    std::string answer = command("AT+CMGR=1");
    size_t start = answer.find("\r\n", 2) + 2;
    return answer.substr(start, answer.find("\r\n", start) - start);
  };
  // HEX shows the codes of the GSM alphabet, where é is 05; UCS2 shows 00E9 for it, and IRA, which
  // has no é, a question mark.
  EXPECT_EQ(text_of("HEX"), "48656C6C6F2005");
  EXPECT_EQ(text_of("PCCP437"), "Hello \x82");
  EXPECT_EQ(text_of("GSM"), std::string("Hello \x05"));
  EXPECT_EQ(text_of("UCS2"), "00480065006C006C006F002000E9");
  EXPECT_EQ(text_of("IRA"), "Hello ?");
}

TEST_F(ModemsimModem, SpeaksPduMode) {
  command("ATE0");
  command("AT+CMGF=0");
  Injection in = message("Hello", Route::Silent);
  in.sender = "+4998765";
  modem->inject(in);
  // The length leaves out the service centre in front: 60 hex digits are 30 octets, less 8 makes
  // 22. The listing also marks the message read, so the status goes from 0 here to 1 in +CMGR.
  EXPECT_EQ(command("AT+CMGL=4"),
            "\r\n+CMGL: 1,0,,22\r\n07915155000000F0040791948967F5000080102001020340" "05C8329BFD06\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGR=1"),
            "\r\n+CMGR: 1,,22\r\n07915155000000F0040791948967F5000080102001020340" "05C8329BFD06\r\n\r\nOK\r\n");
  EXPECT_EQ(command("AT+CMGL=\"ALL\""), "\r\n+CMS ERROR: 304\r\n");
  // 27 is again the number of octets after the first 8. Giving 26 for the same bytes is refused
  // below once the body is in.
  EXPECT_EQ(type("AT+CMGS=27\r"), "\r\n> ");
  EXPECT_EQ(type("07915155000000F011000A9194214365870000FF10C8329BFD0699E5EF36E81C6EB7EB\x1a"),
            "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  ASSERT_EQ(modem->submitted().size(), 1u);
  EXPECT_EQ(modem->submitted()[0].text, "Hello from gammu");
  EXPECT_TRUE(modem->submitted()[0].pdu_mode);
  type("AT+CMGS=26\r");
  EXPECT_EQ(type("07915155000000F011000A9194214365870000FF10C8329BFD0699E5EF36E81C6EB7EB\x1a"),
            "\r\n+CMS ERROR: 304\r\n") << "a length that does not match";
  EXPECT_EQ(command("AT+CMGS=0"), "\r\n+CMS ERROR: 304\r\n");
}

TEST_F(ModemsimModem, RestartsOnCfunAndComesBackWithItsProfile) {
  command("ATE0");
  command("AT&W");
  // Set after AT&W, so the restart drops it, while the saved ATE0 survives: no echo appears below.
  command("AT+CMGF=1");
  EXPECT_EQ(command("AT+CFUN=1"), "\r\nOK\r\n\r\n+WIND: 1\r\n\r\n+WIND: 4\r\n");
  EXPECT_EQ(command("AT+CMGF?"), "\r\n+CMGF: 0\r\n\r\nOK\r\n") << "the unsaved setting is gone";
  // AT+CFUN=0 restarts too; what the terminal types meanwhile waits.
  modem->receive("AT+CFUN=0\r", now);
  // Arrives during the restart. Its OK comes between the two indications, so the waiting line is
  // answered before the start-up is complete.
  modem->receive("AT\r", now);
  EXPECT_EQ(settle(), "\r\nOK\r\n\r\n+WIND: 1\r\n\r\nOK\r\n\r\n+WIND: 4\r\n");
  EXPECT_EQ(command("ATZ"), "\r\nOK\r\n");
}

TEST_F(ModemsimModem, PlaysScriptedFaults) {
  text_mode_setup();
  std::string error;
  // Without at=prompt the fault replaces the final result, so the prompt still comes. Count 2
  // spoils attempts 0 and 1; attempt 2 succeeds with reference 0, and one message is recorded.
  modem->faults().add(*parse_fault("cms 512 count=2 cmd=+CMGS", &error));
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(type("AT+CMGS=123\r"), "\r\n> ");
    std::string answer = type("text\x1a");
    EXPECT_EQ(answer, attempt < 2 ? "\r\n+CMS ERROR: 512\r\n" : "\r\n+CMGS: 0\r\n\r\nOK\r\n") << attempt;
  }
  EXPECT_EQ(modem->submitted().size(), 1u);

  modem->faults().add(*parse_fault("cms 500 cmd=+CMGS at=prompt", &error));
  EXPECT_EQ(command("AT+CMGS=123"), "\r\n+CMS ERROR: 500\r\n") << "instead of the prompt";
  EXPECT_FALSE(parse_fault("slow 10 at=prompt", &error)) << "only errors come instead of the prompt";

  modem->faults().add(*parse_fault("silence", &error));
  EXPECT_EQ(command("AT+CSQ"), "");
  EXPECT_EQ(command("AT+CSQ"), "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
  modem->faults().add(*parse_fault("silence cmd=+CMGS", &error));
  EXPECT_EQ(command("AT+CMGS=123"), "") << "no prompt";
  // The silenced AT+CMGS leaves no body open, so the AT that follows is taken as a command and
  // meets this fault.
  modem->faults().add(*parse_fault("error", &error));
  EXPECT_EQ(command("AT"), "\r\nERROR\r\n");
  modem->faults().add(*parse_fault("cme 515", &error));
  EXPECT_EQ(command("AT"), "\r\n+CME ERROR: 515\r\n");
}

TEST_F(ModemsimModem, SlowAndCutAnswersKeepTheirTime) {
  ModemConfig config;
  config.timing.command = 0.05;
  // Built directly because start() would set the delays to zero. settle(10) then lets the start-up
  // pass and drops its output.
  modem = std::make_unique<Modem>(config, now);
  settle(10);
  std::string error;
  command("ATE0");
  settle(1);
  modem->faults().add(*parse_fault("slow 2000", &error));
  modem->receive("AT\r", now);
  // 1.5 seconds are short of the 2000 ms and 2.5 are past them, so the two calls enclose the
  // moment of the answer.
  EXPECT_EQ(settle(1.5), "");
  EXPECT_EQ(settle(1), "\r\nOK\r\n");
  modem->faults().add(*parse_fault("split pause=500", &error));
  modem->receive("AT+CSQ\r", now);
  std::string first = settle(0.1);
  EXPECT_FALSE(first.empty());
  std::string second = settle(1);
  EXPECT_FALSE(second.empty());
  // Where the answer is cut is left open; the two parts must just add up to the whole, with
  // nothing lost or doubled.
  EXPECT_EQ(first + second, "\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

TEST_F(ModemsimModem, HoldsIndicationsWhileAnswering) {
  ModemConfig config;
  config.timing.send = 1.0;
  modem = std::make_unique<Modem>(config, now);
  settle(10);
  command("ATE0");
  settle(1);
  command("AT+CNMI=2,1,0,0,0;+CMGF=1");
  settle(1);
  modem->receive("AT+CMGS=123\r", now);
  EXPECT_EQ(settle(1), "\r\n> ");
  modem->receive("x\x1a", now);
  // The answer to the send is due a second after Ctrl-Z, so this message arrives while it is
  // pending. settle(2) covers both the answer and the notice held back behind it.
  Injection in = message("Meanwhile");
  modem->inject(in);
  std::string out = settle(2);
  EXPECT_EQ(out, "\r\n+CMGS: 0\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",1\r\n") << "the notice waits for the answer";
}

}  // namespace
