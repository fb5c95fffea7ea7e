// Recognition of one utterance against a grammar of phrases, over pocketsphinx and its US
// English model. The utterance is read with libsndfile, mixed to one channel and brought
// to the model's 16 kHz with libsamplerate.
#include "recognise.h"

#include <pocketsphinx.h>
#include <samplerate.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

namespace vrspeech::detail {
namespace {

constexpr int kModelRate = 16000;
// How much worse per frame the grammar's best path may score than the free phone loop. Said in
// four synthetic voices at three speeds, most words that are no command of a small grammar lie
// below it, and most commands of one above; a large grammar scores all its phrases lower, its
// commands too, and those of a voice the model fits badly are then not heard. The loop at its
// own beams (kLoopBeam) scores 0.02 to 0.96 a frame higher than at the grammars' wide ones (0.32
// the median), and the limit lies that much lower than where it was first measured.
constexpr double kFitLimit = -8.3;
// How far the free phone loop's phones may lie from the pronunciation of a command that
// changes data (edits against the longer of the two): words that are no command and pass the
// fit limit are taken for "Delete That" or "Delete Line" as readily as for any other phrase.
// Said in four synthetic voices at three speeds, none of those came nearer than 0.67, and about
// half of the commands said that were heard at all came within the limit.
constexpr double kDataChangeDistance = 0.65;
// The free phone loop's own beams. The loop holds every phone in every context, and at the
// grammars' wide beams most of those paths live to the utterance's end: three times the cost of
// this beam for the same phones. At narrower ones the loop's score strays further from the
// wide search's, and its phones with it.
constexpr double kLoopBeam = 1e-20;

std::string modelFolder() {
  const char* own = std::getenv("VANDREL_SPEECH_MODEL");
  return own && *own ? own : "/usr/share/pocketsphinx/model/en-us";
}
bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The commands that delete, cut, paste or undo: one of them misheard loses the user's data.
bool changesData(const Pattern& pattern) {
  if (pattern.empty() || pattern.front().size() != 1) return false;
  std::istringstream words(lower(pattern.front().front()));
  std::string first;
  words >> first;
  for (const char* w : {"delete", "cut", "paste", "undo"})
    if (first == w) return true;
  return false;
}

// The phones of a decoding or a pronunciation, without silences, noises and empty entries.
std::vector<std::string> phonesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string p;
  while (in >> p)
    if (p != "SIL" && p != "<sil>" && p != "(NULL)" && p[0] != '+') out.push_back(p);
  return out;
}

// Edits (insert, delete, replace) from one phone string to the other, against the longer.
double phoneDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return 1.0;
  std::vector<size_t> before(b.size() + 1), now(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) before[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      now[j] = std::min({before[j] + 1, now[j - 1] + 1, before[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(before, now);
  }
  return double(before[b.size()]) / double(std::max(a.size(), b.size()));
}

// One decoder for the process: the model takes a while to load.
struct Decoder {
  std::mutex lock;
  std::string folder;
  ps_decoder_t* ps = nullptr;
  // The cepstral mean the model starts from.
  std::vector<mfcc_t> initialMean;
  ps_decoder_t* get() {
    const std::string now = modelFolder();
    if (ps && now == folder) return ps;
    if (ps) ps_free(ps);
    ps = nullptr;
    folder = now;
    if (!RecogniserFound()) return nullptr;
    const std::string hmm = folder + "/en-us", dict = folder + "/cmudict-en-us.dict";
    // Wide beams for the grammars: a grammar of a few hundred phrases costs little at them
    // (hundredths of a second an utterance), and at narrower ones its best path scores
    // higher against the free loop, so that words that are no command pass for one.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-beam",
                                   "1e-80", "-wbeam", "1e-60", "-pbeam", "1e-80", "-logfn", "/dev/null", nullptr);
    if (!config) return nullptr;
    ps = ps_init(config);
    cmd_ln_free_r(config);
    // The free phone loop that a grammar's answer is weighed against, at its own beams; the
    // grammars, made later, are searched at the wide ones.
    if (ps) {
      cmd_ln_t* own = ps_get_config(ps);
      const double beam = cmd_ln_float_r(own, "-beam"), pbeam = cmd_ln_float_r(own, "-pbeam");
      cmd_ln_set_float_r(own, "-beam", kLoopBeam);
      cmd_ln_set_float_r(own, "-pbeam", kLoopBeam);
      const bool loop = ps_set_allphone_file(ps, "phones", nullptr) == 0;
      cmd_ln_set_float_r(own, "-beam", beam);
      cmd_ln_set_float_r(own, "-pbeam", pbeam);
      if (!loop) {
        ps_free(ps);
        ps = nullptr;
      }
    }
    if (ps) {
      const cmn_t* cmn = ps_get_feat(ps)->cmn_struct;
      initialMean.assign(cmn->cmn_mean, cmn->cmn_mean + cmn->veclen);
    }
    return ps;
  }
  // Each utterance is heard as by a decoder just made: the running cepstral mean, which the
  // decoder carries from one utterance to the next, starts again from the model's, with
  // nothing heard before weighed into it. Else what was said before changes what is heard.
  void forgetEarlierUtterances() {
    cmn_t* cmn = ps_get_feat(ps)->cmn_struct;
    for (int i = 0; i < cmn->veclen && size_t(i) < initialMean.size(); ++i) {
      cmn->cmn_mean[i] = initialMean[size_t(i)];
      cmn->sum[i] = 0;
    }
    cmn->nframe = 0;
  }
  // The running mean as one pass left it, to search the same utterance again from there.
  struct Mean {
    std::vector<mfcc_t> mean, sum;
    int32 frames = 0;
  };
  Mean keepMean() const {
    const cmn_t* cmn = ps_get_feat(ps)->cmn_struct;
    return {{cmn->cmn_mean, cmn->cmn_mean + cmn->veclen}, {cmn->sum, cmn->sum + cmn->veclen}, cmn->nframe};
  }
  void restoreMean(const Mean& kept) {
    cmn_t* cmn = ps_get_feat(ps)->cmn_struct;
    for (int i = 0; i < cmn->veclen && size_t(i) < kept.mean.size(); ++i) {
      cmn->cmn_mean[i] = kept.mean[size_t(i)];
      cmn->sum[i] = kept.sum[size_t(i)];
    }
    cmn->nframe = kept.frames;
  }
};
Decoder& decoder() {
  static auto* d = new Decoder;
  return *d;
}

bool readUtterance(const char* path, std::vector<int16>& pcm) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) return false;
  if (info.channels < 1 || info.samplerate < 1000 || info.frames <= 0 || info.frames > 60LL * info.samplerate) {
    sf_close(f);
    return false;
  }
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  const sf_count_t got = sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  if (got <= 0) return false;
  std::vector<float> mono(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += frames[size_t(i) * size_t(info.channels) + size_t(c)];
    mono[size_t(i)] = sum / float(info.channels);
  }
  std::vector<float> out(mono.size() * kModelRate / size_t(info.samplerate) + 64);
  SRC_DATA data{};
  data.data_in = mono.data();
  data.input_frames = long(mono.size());
  data.data_out = out.data();
  data.output_frames = long(out.size());
  data.src_ratio = double(kModelRate) / info.samplerate;
  if (info.samplerate == kModelRate) {
    out = mono;
    data.output_frames_gen = long(mono.size());
  } else if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0) {
    return false;
  }
  pcm.resize(size_t(data.output_frames_gen));
  for (size_t i = 0; i < pcm.size(); ++i) {
    float v = out[i] * 32767.0f;
    v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
    pcm[i] = int16(v);
  }
  return true;
}

}  // namespace

bool RecogniserFound() {
  const std::string folder = modelFolder();
  return exists(folder + "/en-us/mdef") && exists(folder + "/cmudict-en-us.dict");
}

int Recognise(const std::vector<Pattern>& patterns, const char* wavPath, std::vector<int>& choices,
              const std::vector<bool>* answerable) {
  choices.clear();
  Decoder& d = decoder();
  std::lock_guard<std::mutex> hold(d.lock);
  ps_decoder_t* ps = d.get();
  if (!ps || !wavPath) return -2;
  std::vector<int16> pcm;
  if (!readUtterance(wavPath, pcm)) return -2;
  // Phrases with a word the dictionary lacks cannot be heard and stay out of the grammar.
  auto known = [&](const std::string& w) {
    char* sounds = ps_lookup_word(ps, w.c_str());
    std::free(sounds);
    return sounds != nullptr;
  };
  auto isAnswerable = [&](size_t p) { return !answerable || (p < answerable->size() && (*answerable)[p]); };
  std::vector<std::string> rules(patterns.size());
  std::vector<size_t> used;
  bool competitors = false;
  for (size_t p = 0; p < patterns.size(); ++p) {
    bool ok = !patterns[p].empty();
    std::ostringstream rule;
    for (const auto& slot : patterns[p]) {
      if (slot.empty()) ok = false;
      rule << (slot.size() > 1 ? " (" : " ");
      for (size_t a = 0; a < slot.size(); ++a) {
        std::istringstream words(lower(slot[a]));
        std::string w;
        bool any = false;
        if (a) rule << " |";
        while (words >> w) {
          if (!known(w)) ok = false;
          rule << ' ' << w;
          any = true;
        }
        if (!any) ok = false;
      }
      if (slot.size() > 1) rule << " )";
    }
    if (!ok) continue;
    rules[p] = rule.str();
    if (isAnswerable(p))
      used.push_back(p);
    else
      competitors = true;
  }
  if (used.empty()) return -1;
  // The grammar of the answerable patterns, or of every one, under `name`.
  auto grammar = [&](const char* name, bool every) {
    std::ostringstream g;
    g << "#JSGF V1.0;\ngrammar " << name << ";\n";
    std::vector<size_t> in;
    for (size_t p = 0; p < patterns.size(); ++p)
      if (!rules[p].empty() && (every || isAnswerable(p))) {
        g << "<p" << p << "> =" << rules[p] << ";\n";
        in.push_back(p);
      }
    g << "public <" << name << "> = ";
    for (size_t i = 0; i < in.size(); ++i) g << (i ? " | " : "") << "<p" << in[i] << ">";
    g << ";\n";
    return ps_set_jsgf_string(ps, name, g.str().c_str()) == 0;
  };
  if (!grammar("said", false) || (competitors && !grammar("every", true))) return -2;
  // Quiet before and after: a recording cut close to the words still begins and ends in
  // silence, as the acoustic model expects.
  const std::vector<int16> quiet(kModelRate / 2, 0);
  auto decode = [&](const char* search, int32& score, std::string& hyp, int& frames) {
    if (ps_set_search(ps, search) != 0 || ps_start_utt(ps) != 0) return false;
    ps_process_raw(ps, quiet.data(), quiet.size(), FALSE, FALSE);
    ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, FALSE);
    ps_process_raw(ps, quiet.data(), quiet.size(), FALSE, FALSE);
    ps_end_utt(ps);
    score = 0;
    const char* h = ps_get_hyp(ps, &score);
    hyp = h ? h : "";
    frames = ps_get_n_frames(ps);
    return true;
  };
  int32 score = 0, free = 0;
  std::string hyp, phones;
  int frames = 0, freeFrames = 0;
  // A grammar always answers one of its phrases, however far from it the speech is. Words
  // that are none of the phrases fit the free phone loop far better than the phrase forced
  // on them; such an answer is no command heard. The loop runs first, so that the grammar
  // is searched with the sound's level already taken from this utterance.
  d.forgetEarlierUtterances();
  if (!decode("phones", free, phones, freeFrames)) return -2;
  const Decoder::Mean level = d.keepMean();
  if (!decode("said", score, hyp, frames)) return -2;
  if (hyp.empty()) return -1;
  const double apart = frames > 0 ? double(score - free) / frames : 0;
  if (apart < kFitLimit) return -1;
  // The fewer the phrases, the nearer the worst of them comes to the phone loop, so that a
  // phrase of a small grammar is taken for words of another one it is nothing like. Searched
  // among the others as well, the same utterance must still be heard as the same phrase.
  if (competitors) {
    d.restoreMean(level);
    int32 everyScore = 0;
    int everyFrames = 0;
    std::string again;
    if (!decode("every", everyScore, again, everyFrames)) return -2;
    if (again != hyp) return -1;
  }
  std::vector<std::string> heard;
  {
    std::istringstream words(hyp);
    std::string w;
    while (words >> w) heard.push_back(w);
  }
  // The answerable phrase whose words (one alternative per slot) are exactly those heard.
  for (size_t p : used) {
    std::vector<int> picked;
    size_t at = 0;
    bool match = true;
    for (const auto& slot : patterns[p]) {
      int found = -1;
      for (size_t a = 0; a < slot.size() && found < 0; ++a) {
        std::istringstream words(lower(slot[a]));
        std::string w;
        size_t k = at;
        bool same = true;
        while (words >> w) {
          if (k >= heard.size() || heard[k] != w) {
            same = false;
            break;
          }
          ++k;
        }
        if (same) {
          found = int(a);
          at = k;
        }
      }
      if (found < 0) {
        match = false;
        break;
      }
      picked.push_back(found);
    }
    if (match && at == heard.size()) {
      // A command that changes data is taken only when the phones heard say it too.
      if (changesData(patterns[p])) {
        std::string said;
        for (const std::string& w : heard) {
          char* sounds = ps_lookup_word(ps, w.c_str());
          if (!sounds) return -1;
          said += ' ';
          said += sounds;
          std::free(sounds);
        }
        if (phoneDistance(phonesOf(said), phonesOf(phones)) > kDataChangeDistance) return -1;
      }
      choices = picked;
      return int(p);
    }
  }
  return -1;
}

}  // namespace vrspeech::detail
