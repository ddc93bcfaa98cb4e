// The narrator's voices are spoken at build time from tools/audio/voices.txt;
// each must say the very sentence the narrator types with it, in every scene
// that has a narrator.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "ContentWorld.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "gameplay/GamePlay_Sound_Manager.h"
#include "gameplay/TW_Regular.h"

namespace {

// Splits each line at its first bar only, so a sentence may itself contain one: the part before is
// the clip name, the rest is the sentence. Blank lines, lines starting with # and lines without a
// bar are skipped, and a repeated name keeps its last sentence. A file that can't be opened gives
// an empty map, which the test rejects before it opens any scene.
std::map<std::string, std::string> spokenSentences() {
    std::map<std::string, std::string> out;
    std::ifstream in(std::filesystem::path(BUSGAME_SOURCE_DIR) / "tools" / "audio" / "voices.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find('|');
        if (bar != std::string::npos) out[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return out;
}

}  // namespace

TEST(NarratorVoices, EachVoiceSaysTheSentenceItIsTypedWith) {
    const auto spoken = spokenSentences();
    ASSERT_FALSE(spoken.empty());
    for (const char* scene : {"CareerMode", "Game_Play 2"}) {
        SCOPED_TRACE(scene);
        content::World w;
        ASSERT_TRUE(w.open(scene)) << w.e.lastSceneError();
        auto* narrator = game::GamePlay_Sound_Manager::instance.get();
        ASSERT_TRUE(narrator);
        for (int nots : {1, 2, 3, 4, 5, 7, 8}) {
            SCOPED_TRACE(nots);
            // The frame stepped after this call comes before the clip and the typewriter's
            // sentence are read, so both belong to this number.
            narrator->PlaySound(nots, 0);
            w.e.step(content::kFrame);
            eng::AudioSource* voice = narrator->Notisfications.get();
            ASSERT_TRUE(voice && voice->clip);
            auto* typewriter = narrator->TypewriterText.get()->node().get<game::TW_Regular>();
            ASSERT_TRUE(typewriter);
            // The clip's name is the key into the file, and the sentences must then match exactly,
            // spaces and punctuation included.
            auto it = spoken.find(voice->clip->name);
            ASSERT_NE(it, spoken.end()) << voice->clip->name << " is never spoken";
            EXPECT_EQ(it->second, typewriter->ORIGINAL_TEXT) << voice->clip->name;
        }
    }
}
