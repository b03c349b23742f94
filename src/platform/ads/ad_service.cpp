/*
 * Simulates ads from a small set of answers that can be read from text. The initialised flag, the
 * behaviour and the placement names together decide what is ready; initialise and set_behaviour
 * announce what has become so. A successful show passes the result and length to a routine on the
 * playback object, which waits and then calls finish. Listener callbacks all go through
 * each_listener, after the matching event has been written.
 */
#include "platform/ads/ad_service.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/engine/world.hpp"

namespace gb {

namespace {

constexpr std::string_view kBehaviourWords =
    "ready, not-ready, rewarded-not-ready, finish, skip, fail or a length in seconds such as 2.5s";

// Cuts spaces and tabs only. The result is a view into the same text, so the caller's characters
// must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// These words must stay among those parse_ad_behaviour accepts, or the text from
// format_ad_behaviour can no longer be read back.
std::string_view readiness_word(AdReadiness readiness) {
    switch (readiness) {
        case AdReadiness::All:
            return "ready";
        case AdReadiness::None:
            return "not-ready";
        case AdReadiness::InterstitialOnly:
            return "rewarded-not-ready";
    }
    return "ready";
}

std::string_view result_word(AdResult result) {
    switch (result) {
        case AdResult::Failed:
            return "fail";
        case AdResult::Skipped:
            return "skip";
        case AdResult::Finished:
            return "finish";
    }
    return "finish";
}

// "2.5", "2.5s", "0s": a finite length of 0 or more.
bool parse_length(std::string_view word, float& length) {
    // Only one "s" is dropped: "s" alone becomes empty and is refused, and "2.5ss" fails on the
    // letter left over.
    if (!word.empty() && word.back() == 's') word.remove_suffix(1);
    if (word.empty()) return false;
    // from_chars for floats is missing from some standard libraries still in use.
    const std::string copy(word);
    std::istringstream in(copy);
    // The classic locale keeps the dot as the decimal point whatever the program's global locale
    // is.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The number must use up the whole word. "2.5 s" is refused, because a blank is left once the
    // "s" is gone.
    if (!in || in.peek() != std::char_traits<char>::eof()) return false;
    if (!std::isfinite(value) || value < 0 || value > 86400) return false;
    // Written only on success, so a refused word leaves the caller's value alone. Both 0 and 86400
    // are accepted.
    length = static_cast<float>(value);
    return true;
}

}  // namespace

std::string ad_result_name(AdResult result) {
    switch (result) {
        case AdResult::Failed:
            return "Failed";
        case AdResult::Skipped:
            return "Skipped";
        case AdResult::Finished:
            return "Finished";
    }
    return std::to_string(static_cast<std::int32_t>(result));
}

AdBehaviour parse_ad_behaviour(std::string_view text) {
    AdBehaviour behaviour;
    // One flag for each part turns a contradiction such as "finish,skip" into an error instead of
    // letting the last word win.
    bool readiness_set = false, result_set = false, length_set = false;
    // Always throws, so the branches that call it need no return of their own. It quotes the whole
    // text, not just the failing word.
    auto bad = [&](std::string_view why) {
        throw std::invalid_argument("bad ad behaviour '" + std::string(text) +
                                    "': " + std::string(why) + " (use " +
                                    std::string(kBehaviourWords) + ", joined by commas)");
    };
    if (trim(text).empty()) bad("it is empty");
    std::string_view rest = text;
    // Takes one word per round. "skip, 2.5s" gives "skip", then " 2.5s" trimmed to a length of
    // 2.5, and readiness keeps its default. The loop ends after the word with no comma behind it,
    // so "ready," still has a last, empty word and is refused.
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view word = trim(rest.substr(0, comma));
        const std::string w(word);
        auto once = [&](bool& set, std::string_view what) {
            if (set) bad("it gives " + std::string(what) + " twice");
            set = true;
        };
        if (w == "ready" || w == "not-ready" || w == "rewarded-not-ready") {
            once(readiness_set, "the readiness");
            behaviour.readiness = w == "ready"       ? AdReadiness::All
                                  : w == "not-ready" ? AdReadiness::None
                                                     : AdReadiness::InterstitialOnly;
        } else if (w == "finish" || w == "skip" || w == "fail") {
            once(result_set, "the result");
            behaviour.result = w == "finish" ? AdResult::Finished
                               : w == "skip" ? AdResult::Skipped
                                             : AdResult::Failed;
        } else if (float length = 0; parse_length(word, length)) {
            once(length_set, "the length");
            behaviour.length = length;
        } else if (w.empty()) {
            bad("it has an empty part");
        } else {
            bad("'" + w + "' is not a known word");
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return behaviour;
}

// Writes all three parts in a fixed order, defaults included: a default behaviour becomes
// "ready,finish,5s".
std::string format_ad_behaviour(const AdBehaviour& behaviour) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << readiness_word(behaviour.readiness) << ',' << result_word(behaviour.result) << ','
        << behaviour.length << 's';
    return out.str();
}

// --- The service -----------------------------------------------------------------

AdService::AdService(World& world) : world_(world) {}

void AdService::set_behaviour(const AdBehaviour& behaviour) {
    // What was ready has to be noted before behaviour_ changes, so that only the newly ready
    // placements are announced. With the default names, going from rewarded-not-ready to ready
    // announces "rewardedVideo" alone. Before initialisation both lists are empty and nobody is
    // called.
    std::vector<std::string> were_ready;
    for (const auto& p : known_placements()) {
        if (ready_now(p)) were_ready.push_back(p);
    }
    behaviour_ = behaviour;
    world_.emit_event("ads", "behaviour " + format_ad_behaviour(behaviour_));
    std::vector<std::string> now_ready;
    for (const auto& p : known_placements()) {
        if (ready_now(p) && std::find(were_ready.begin(), were_ready.end(), p) == were_ready.end())
            now_ready.push_back(p);
    }
    announce_ready(now_ready);
}

// Announces nothing itself. Names set before initialise are covered by the announcement made
// there.
void AdService::set_placements(std::string default_placement, std::vector<std::string> others) {
    default_placement_ = std::move(default_placement);
    other_placements_ = std::move(others);
}

// The default comes first and repeated names are dropped, so a placement listed twice is announced
// once.
std::vector<std::string> AdService::known_placements() const {
    std::vector<std::string> all{default_placement_};
    for (const auto& p : other_placements_) {
        if (std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
    }
    return all;
}

void AdService::initialise(const std::string& game_id, bool test_mode) {
    if (initialised_) {
        world_.emit_event("ads", "initialise ignored: already initialised");
        return;
    }
    // The flag is still false here, so a later call with an identifier can succeed.
    if (game_id.empty()) {
        world_.emit_event("ads", "initialise failed: no game identifier");
        error("initialise: no game identifier");
        return;
    }
    // Must be set before the loop below, since ready_now answers no for everything until then.
    initialised_ = true;
    game_id_ = game_id;
    test_mode_ = test_mode;
    world_.emit_event("ads", test_mode ? "initialise (test mode)" : "initialise");
    std::vector<std::string> ready;
    for (const auto& p : known_placements()) {
        if (ready_now(p)) ready.push_back(p);
    }
    announce_ready(ready);
}

void AdService::add_listener(AdListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end()) return;
    listeners_.push_back(&listener);
    world_.emit_event("ads", "listener added");
}

void AdService::remove_listener(AdListener& listener) {
    const auto before = listeners_.size();
    std::erase(listeners_, &listener);
    if (listeners_.size() != before) world_.emit_event("ads", "listener removed");
}

// Decides readiness without writing an event, so the service's own checks leave no trace; the two
// is_ready overloads log their answers.
bool AdService::ready_now(std::string_view placement) const {
    if (!initialised_) return false;
    const auto known = known_placements();
    if (std::find(known.begin(), known.end(), placement) == known.end()) return false;
    switch (behaviour_.readiness) {
        case AdReadiness::All:
            return true;
        case AdReadiness::None:
            return false;
        case AdReadiness::InterstitialOnly:
            return placement == default_placement_;
    }
    return false;
}

bool AdService::is_ready(std::string_view placement) {
    const bool ready = ready_now(placement);
    world_.emit_event("ads", "is ready " + std::string(placement) + ": " + (ready ? "yes" : "no"));
    return ready;
}

bool AdService::is_ready() {
    const bool ready = ready_now(default_placement_);
    world_.emit_event("ads", std::string("is ready (default): ") + (ready ? "yes" : "no"));
    return ready;
}

void AdService::show(const std::string& placement) {
    world_.emit_event("ads", "show " + placement);
    if (!initialised_) {
        error("show " + placement + ": the service is not initialised");
        return;
    }
    if (!ready_now(placement)) {
        error("show " + placement + ": no ad is ready");
        return;
    }
    auto* playback = playback_object().get_component<AdPlayback>();
    // Result and length are handed over by value here, so a later set_behaviour does not alter an
    // ad already playing.
    playback->play(*this, placement, behaviour_.result, behaviour_.length);
    world_.emit_event("ads", "started " + placement);
    each_listener("ad started", [&](AdListener& l) { l.ad_started(placement); });
}

std::size_t AdService::playing() const {
    const Object* o = playback_.get();
    // Before the first show there is no playback object, which counts as nothing playing.
    const AdPlayback* playback = o ? o->get_component<AdPlayback>() : nullptr;
    return playback ? playback->playing() : 0;
}

Object& AdService::playback_object() {
    // The object is looked up anew for each show and made again if it or its component is gone.
    if (Object* o = playback_.get(); o && o->get_component<AdPlayback>()) return *o;
    Object& o = world_.create_object("[AdService]");
    o.add_component<AdPlayback>();
    // The routines live in the component, so losing the object in a scene change would lose the
    // running ads and their finished callbacks.
    world_.keep_across_scenes(o);
    playback_ = o.ref();
    return o;
}

void AdService::announce_ready(const std::vector<std::string>& placements) {
    for (const auto& p : placements) {
        world_.emit_event("ads", "ready " + p);
        each_listener("ad ready", [&](AdListener& l) { l.ad_ready(p); });
    }
}

void AdService::error(const std::string& message) {
    world_.emit_event("ads", "error: " + message);
    each_listener("ad error", [&](AdListener& l) { l.ad_error(message); });
}

void AdService::finish(const std::string& placement, AdResult result) {
    world_.emit_event("ads", "finished " + placement + ": " + ad_result_name(result));
    each_listener("ad finished", [&](AdListener& l) { l.ad_finished(placement, result); });
}

template <class F>
void AdService::each_listener(std::string_view step, F&& f) {
    // A callback may add or remove listeners: walk a copy, skipping any
    // listener removed meanwhile. One failing listener does not keep the
    // others from hearing about it.
    const std::vector<AdListener*> current = listeners_;
    for (AdListener* listener : current) {
        // Looks in the live list, not the copy. A listener added during this round is not in the
        // copy and first hears the next notification.
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
        // A listener need not be a component; for one that is not, the cast yields null.
        world_.guarded(dynamic_cast<Component*>(listener), step, [&] { f(*listener); });
    }
}

// --- Playback --------------------------------------------------------------------

void AdPlayback::play(AdService& service, std::string placement, AdResult result, float length) {
    // Finished routines are cleared here rather than when they end. If a finished callback shows
    // another ad, the routine making that callback has not finished yet, so it is not erased while
    // running.
    std::erase_if(ads_, [](const Routine& r) { return r.finished(); });
    ads_.push_back(Play(&service, std::move(placement), result, length));
    ads_.back().start();
}

std::size_t AdPlayback::playing() const {
    return static_cast<std::size_t>(
        std::count_if(ads_.begin(), ads_.end(), [](const Routine& r) { return !r.finished(); }));
}

// The name is taken by value so that it lives in the coroutine's frame; a reference could dangle
// before the wait is over. The service is a bare pointer and must outlive the wait.
Routine AdPlayback::Play(AdService* service, std::string placement, AdResult result, float length) {
    co_await seconds(length);
    service->finish(placement, result);
}

}  // namespace gb
