// What the commands share with the host and the system: here the question
// when a table file cannot be replaced.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_interface/command_support.h"
#include "platform/platform.h"
#include "text/cp1250.h"

namespace wendax {

namespace {

std::string FromUtf8(const std::string& utf8) {
  std::string text;
  EXPECT_TRUE(Utf8ToCp1250(utf8, text)) << utf8;
  return text;
}

struct BoxCase {
  platform::BoxAnswer clicked;
  SaveFailureAnswer expected;
};

class SaveFailureBox : public ::testing::TestWithParam<BoxCase> {
 protected:
  SaveFailureBox() {
    previous_ = platform::SetQuestionHandler([this](const std::string& text, const std::string& caption) {
      texts.push_back(text);
      captions.push_back(caption);
      return GetParam().clicked;
    });
  }
  ~SaveFailureBox() override { platform::SetQuestionHandler(previous_); }

  std::vector<std::string> texts, captions;

 private:
  platform::QuestionHandler previous_;
};

TEST_P(SaveFailureBox, AsksOnceWithThePathAndAnswersTheButton) {
  const std::string path = "C:\\Profile\\cnt.dtb";
  EXPECT_EQ(AskSaveFailure(path), GetParam().expected);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], FromUtf8("Nie mogę zapisać danych do pliku\r\n   C:\\Profile\\cnt.dtb"));
  EXPECT_EQ(captions[0], FromUtf8("Błąd zapisu .DTB"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, SaveFailureBox,
                         ::testing::Values(BoxCase{platform::BoxAnswer::Abort, SaveFailureAnswer::Abort},
                                           BoxCase{platform::BoxAnswer::Retry, SaveFailureAnswer::Retry},
                                           BoxCase{platform::BoxAnswer::Ignore, SaveFailureAnswer::Ignore}));

}  // namespace

}  // namespace wendax
