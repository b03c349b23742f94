/*
 * Checks one named level, or every stored one when no name is given, and prints each problem
 * found. The exit code is 0 only when at least one level was checked and the total is zero.
 */
#include "app/commands.hpp"
#include "app/session.hpp"
#include "level/level_checks.hpp"

namespace gb::app {

int validate_command(const ValidateOptions& options, std::ostream& out, std::ostream& err) {
    ComponentRegistry registry;
    register_all_components(registry);
    ContentLibrary content(content_root(options.content), registry);
    // A name given by the caller is used as it stands, without looking it up among the stored
    // levels.
    const std::vector<std::string> levels = options.level.empty()
                                                ? stored_level_names(content)
                                                : std::vector<std::string>{options.level};
    if (levels.empty()) {
        err << "gridblade validate: no level descriptions under " << content.root().string()
            << "\n";
        return 1;
    }
    // Entries under resources/ that cannot even be listed (a symlink loop).
    std::vector<std::string> unlisted;
    // Called only for the list it fills; the returned paths are not used.
    content.template_paths(&unlisted);
    for (const auto& problem : unlisted) out << problem << "\n";
    // Unlisted entries count too: two of them and one level problem make 3.
    std::size_t problems = unlisted.size();
    for (const auto& level : levels) {
        const auto found = check_level(content, level);
        for (const auto& problem : found) out << problem.text() << "\n";
        problems += found.size();
    }
    out << levels.size() << (levels.size() == 1 ? " level" : " levels") << " checked, " << problems
        << (problems == 1 ? " problem" : " problems") << "\n";
    return problems == 0 ? 0 : 1;
}

}  // namespace gb::app
