#include "HelpFormatter.h"

#include "text/Wrapped.h"

#include <sstream>
#include <string>

namespace rampctl {

namespace {

// Help fits 80 columns: a terminal's width, and what help2man lays out well.
constexpr std::size_t HelpWidth = 80;
constexpr std::size_t HelpNameColumn = 22;

// --help-all: the list of commands as --help shows it, then each command's
// arguments under a heading of its own, a layout help2man turns into a man
// page with one subsection a command. It leaves out the footer, which
// help2man would file under the last command; the man page has its own
// sections for what the footer says. Every help: "-h, --help" with a space,
// a needed option said in the description rather than run into the name,
// and lines within 80 columns.
class AllCommandsFormatter : public CLI::Formatter {
    mutable bool all_ = false; // within --help-all

public:
    AllCommandsFormatter() { column_width(HelpNameColumn); }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        all_ = mode == CLI::AppFormatMode::All;
        std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
        all_ = false;
        return help;
    }

    std::string make_footer(const CLI::App* app) const override {
        return all_ ? std::string() : CLI::Formatter::make_footer(app);
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        for (std::size_t comma = name.find(','); comma != std::string::npos;
             comma = name.find(',', comma + 2))
            name.insert(comma + 1, " ");
        return name;
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        std::string opts;
        if (option->get_type_size() != 0 && !option->get_type_name().empty())
            opts += " " + get_label(option->get_type_name());
        if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
            opts += " ...";
        if (option->get_required())
            opts += " " + get_label("REQUIRED");
        return opts;
    }

    std::string make_option_desc(const CLI::Option* option) const override {
        return text::Wrapped(option->get_description(), HelpWidth - HelpNameColumn);
    }

    std::string make_subcommand(const CLI::App* command) const override {
        std::stringstream out;
        CLI::detail::format_help(
            out, command->get_display_name(true),
            text::Wrapped(command->get_description(), HelpWidth - HelpNameColumn), HelpNameColumn);
        return out.str();
    }

    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        if (mode != CLI::AppFormatMode::All)
            return CLI::Formatter::make_subcommands(app, mode);
        std::string out = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
        for (const CLI::App* command : app->get_subcommands({})) {
            out += "\nArguments of " + command->get_name() + ":\n";
            for (const bool positional : {true, false}) {
                for (const CLI::Option* option : command->get_options({})) {
                    if (option == command->get_help_ptr() || option->get_positional() != positional)
                        continue;
                    out += make_option(option, positional);
                }
            }
        }
        return out;
    }
};

} // namespace

std::shared_ptr<CLI::Formatter> MakeHelpFormatter() {
    return std::make_shared<AllCommandsFormatter>();
}

} // namespace rampctl
