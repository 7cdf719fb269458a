// Survey settings for the length of a test: threads counting ahead in small
// segments from the first byte of every count, so that files of a few
// hundred KB take every path the survey has.
#pragma once

#include "viewer/line_survey.h"

namespace lorvan::test {

class SmallSurvey {
public:
    explicit SmallSurvey(int segmentBytes = 4096, int recordEvery = 5, int threads = 3, int64_t countedFirst = 0)
        : saved_(CurrentSurveySettings()) {
        SurveySettings s;
        s.threads = threads;
        s.segmentBytes = segmentBytes;
        s.recordEvery = recordEvery;
        s.minBytesAhead = 0;
        s.countedFirst = countedFirst;
        UseSurveySettings(s);
    }
    ~SmallSurvey() { UseSurveySettings(saved_); }
    SmallSurvey(const SmallSurvey&) = delete;
    SmallSurvey& operator=(const SmallSurvey&) = delete;

private:
    SurveySettings saved_;
};

}  // namespace lorvan::test
