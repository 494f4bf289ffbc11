# shellcheck shell=bash
# bash completion for tolvenar: its options. The entries themselves are free text, so nothing is
# offered for a word that does not begin with a dash, nor for any word after --.

# The options and forms, in the order --help lists them.
_tolvenar_options=(- --plan --global --json --no-header -- --help -h --version)

_tolvenar() {
    local current=${COMP_WORDS[COMP_CWORD]} i
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return 0
    done
    [[ $current == -* ]] || return 0
    mapfile -t COMPREPLY < <(compgen -W "${_tolvenar_options[*]}" -- "$current")
}
complete -F _tolvenar tolvenar
