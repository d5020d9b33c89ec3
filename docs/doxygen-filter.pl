#!/usr/bin/perl
# Doxygen's input filter for the headers, which keep their comments in plain // form: the comment
# block that opens a header describes the file, and a block right above a declaration documents it.
# Section rules (// ----) and comments above preprocessor lines, closing braces, access labels and
# namespaces stay plain comments.
use strict;
use warnings;

local $/;
my $text = <>;
my $first = 1;

# Mark-up named in a comment (<B>, &nbsp;) is text, not Doxygen's HTML, and a registry path
# (Software\ORMA Software) holds no Doxygen commands.
sub document {
    my ($block) = @_;
    $block =~ s{([<>&])}{\\$1}g;
    $block =~ s{\\(?=[A-Za-z])}{\\\\}g;
    $block =~ s{^([ \t]*)//}{$1///}mg;
    return $block;
}

sub convert {
    my ($block, $next) = @_;
    my $opening = $first;
    $first = 0;
    return $block if $block =~ m{^\s*//\s*-{3,}}m;
    if ($next =~ /^\s*#/) {
        return $block unless $opening;
        return "/// \@file\n" . document($block);
    }
    return $block if $next =~ /^\s*($|\}|namespace\b|public:|private:|protected:|signals:)/;
    return document($block);
}

$text =~ s{((?:^[ \t]*//(?:[ \t].*)?\n)+)(?=(.*))}{convert($1, $2)}gme;
print $text;
