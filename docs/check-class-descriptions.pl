#!/usr/bin/perl
# Reads the reference's XML output (docs/Doxyfile.in, GENERATE_XML) and fails, naming them, when an
# installed class or struct has no description or when its page does not show the include as a consumer
# writes it (<orma/<folder>/<File>.h>).
#   perl check-class-descriptions.pl <build>/docs/xml
use strict;
use warnings;

my $folder = shift or die "usage: $0 <doxygen xml folder>\n";

sub slurp {
    my ($file) = @_;
    open(my $in, '<', $file) or die "$file: $!\n";
    local $/;
    return <$in>;
}

# The text of an element, mark-up removed.
sub text_of {
    my ($xml, $element) = @_;
    my ($inner) = $xml =~ m{<$element>(.*?)</$element>}s;
    $inner = '' unless defined $inner;
    $inner =~ s{<[^>]+>}{}g;
    $inner =~ s{\s+}{}g;
    return $inner;
}

my $index = slurp("$folder/index.xml");
my @faults;
my $classes = 0;
while ($index =~ m{<compound refid="([^"]+)" kind="(class|struct)"><name>([^<]+)</name>}g) {
    my ($refid, $kind, $name) = ($1, $2, $3);
    next unless $name =~ m{^orma::}; # Qt's classes, named in forward declarations
    ++$classes;
    my $xml = slurp("$folder/$refid.xml");
    # The compound's own description: what is left once the members' sections are taken out.
    (my $own = $xml) =~ s{<sectiondef.*?</sectiondef>}{}gs;
    push @faults, "$kind $name: no description"
        if text_of($own, 'briefdescription') eq '' && text_of($own, 'detaileddescription') eq '';
    if ($xml =~ m{<includes[^>]*>([^<]+)</includes>}) {
        push @faults, "$kind $name: included as <$1>, not <orma/...>" unless $1 =~ m{^orma/};
    }
}
die "no classes in $folder\n" unless $classes;
if (@faults) {
    print "$_\n" for @faults;
    exit 1;
}
print "$classes classes and structs, each described and included as <orma/...>\n";
