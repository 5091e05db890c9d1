# bash completion for zentrova-cli
#
# Commands and options are read from the program's own --help text, so new ones complete without a
# change here.

_zentrova_cli()
{
    local cur prev words cword
    _init_completion || return

    local help
    help=$("$1" --help 2>/dev/null) || return

    case $prev in
        -o | --output)
            _filedir
            return
            ;;
        --*)
            # An option listed with a value ("--zoom Z") takes the next word as that value.
            if grep -Eq "^ +(-[a-z], )?$prev [A-Z]" <<<"$help"; then
                return
            fi
            ;;
    esac

    if ((cword == 1)); then
        local commands
        commands=$(sed -n 's/^ *zentrova-cli \([a-z][a-z-]*\) .*/\1/p' <<<"$help" | sort -u)
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    if [[ $cur == -* ]]; then
        local options
        options=$(grep -Eo -- '(^|[ ,[])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ,[' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    _filedir '@(gif|png|jpg|jpeg|bmp|ico|emf|wmf|tif|tiff|heic|heif|avif|webp|jxl|GIF|PNG|JPG|JPEG|BMP|ICO|EMF|WMF|TIF|TIFF|HEIC|HEIF|AVIF|WEBP|JXL)'
} &&
    complete -F _zentrova_cli zentrova-cli
