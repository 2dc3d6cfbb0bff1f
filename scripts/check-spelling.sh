#!/usr/bin/env bash
# Spelling of the texts that users see: every text of the texts' homes
# (src/*/*_texts.h, tools/*/*_texts.h) goes through hunspell with Debian's
# Polish dictionary (packages hunspell and hunspell-pl). A word that the
# dictionary does not know fails the run, naming the text, unless it is in
# scripts/spelling-allowed.txt (the system's own words).
#
# What is checked: the texts of code, adjacent literals joined as the compiler
# joins them; comments and #include lines are not. Words are what hunspell
# takes for words, after these are set aside: printf directives ("%d"), and
# tokens with a digit, an "@" or a dot between letters (numbers, addresses,
# user ids). An underscore or a backslash parts words ("quelvin_",
# "C:\Dane"), and a file name's extension is not a word ("kontakty.xml").
set -euo pipefail
cd "$(dirname "$0")/.."

allowed=scripts/spelling-allowed.txt
shopt -s nullglob
homes=(src/*/*_texts.h tools/*/*_texts.h)
if [ ${#homes[@]} -eq 0 ]; then
  echo "check-spelling: no texts' homes found (src/*/*_texts.h, tools/*/*_texts.h)" >&2
  exit 1
fi
command -v hunspell >/dev/null || { echo "check-spelling: hunspell is missing (scripts/install-deps.sh native)" >&2; exit 1; }
command -v perl >/dev/null || { echo "check-spelling: perl is missing" >&2; exit 1; }

program=$(cat <<'PERL'
use strict;
use warnings;

my ($allowedFile, $inputFile, @homes) = @ARGV;

sub Decoded {
  my ($bytes, $name) = @_;
  utf8::decode($bytes) or die "check-spelling: $name is not UTF-8\n";
  return $bytes;
}
sub Encoded { my ($text) = @_; utf8::encode($text); return $text; }

# The allow-list: one word a line, "#" starts a comment. A word written in
# lower case also allows the word with a capital first letter.
my %allowed;
open my $list, '<:raw', $allowedFile or die "check-spelling: $allowedFile: $!\n";
while (<$list>) {
  $_ = Decoded($_, $allowedFile);
  s/#.*//;
  s/^\s+|\s+$//g;
  $allowed{$_} = 1 if length;
}
close $list;

# Every text of a C++ file: [file, line, text as written, text for the check].
sub Texts {
  my ($file) = @_;
  open my $in, '<:raw', $file or die "check-spelling: $file: $!\n";
  local $/;
  my $src = Decoded(<$in>, $file);
  close $in;
  my @texts;
  my ($i, $line, $n, $atLineStart) = (0, 1, length $src, 1);
  my $current;  # the text being joined from adjacent literals
  my $end = sub { push @texts, $current if $current; undef $current; };
  while ($i < $n) {
    my $c = substr($src, $i, 1);
    if ($c eq "\n") { $line++; $i++; $atLineStart = 1; next; }
    if ($c =~ /\s/) { $i++; next; }
    if ($atLineStart && $c eq '#') {  # a preprocessor line
      $i = index($src, "\n", $i);
      $i = $n if $i < 0;
      next;
    }
    $atLineStart = 0;
    if (substr($src, $i, 2) eq '//') {
      $i = index($src, "\n", $i);
      $i = $n if $i < 0;
      next;
    }
    if (substr($src, $i, 2) eq '/*') {
      my $close = index($src, '*/', $i + 2);
      die "check-spelling: $file:$line: a comment without its end\n" if $close < 0;
      $line += (substr($src, $i, $close + 2 - $i) =~ tr/\n//);
      $i = $close + 2;
      next;
    }
    if ($c eq "'") {  # a character literal
      $end->();
      my $close = index($src, "'", $i + (substr($src, $i + 1, 1) eq '\\' ? 3 : 2));
      $i = $close < 0 ? $n : $close + 1;
      next;
    }
    if ($c ne '"') {
      $end->();
      $i++;
      next;
    }
    $current //= [$file, $line, '', ''];
    $i++;
    while (1) {
      die "check-spelling: $file:$line: a text without its end\n" if $i >= $n || substr($src, $i, 1) eq "\n";
      my $d = substr($src, $i, 1);
      last if $d eq '"';
      if ($d eq '\\') {
        my $escaped = substr($src, $i + 1, 1);
        die "check-spelling: $file:$line: a byte escape in a text; write the character itself\n"
            if $escaped =~ /^[xuU0-7]$/ && !($escaped eq '0' && substr($src, $i + 2, 1) !~ /^[0-7]$/);
        $current->[2] .= "\\$escaped";
        $current->[3] .= $escaped =~ /^["'?]$/ ? $escaped : ' ';
        $i += 2;
        next;
      }
      $current->[2] .= $d;
      $current->[3] .= $d;
      $i++;
    }
    $i++;
  }
  $end->();
  return @texts;
}

# The words of a text that go to the dictionary, as one line.
sub Words {
  my ($text) = @_;
  $text =~ s/%[-+ #0-9.]*[a-z]/ /g;  # printf directives
  my @words;
  for my $token (split /[\s_]+/, $text) {
    $token =~ s/(\p{L})\.\p{L}{2,4}$/$1/;  # a file name's extension
    next if $token =~ /\d|@|\p{L}\.\p{L}/;
    push @words, $token;
  }
  return join ' ', @words;
}

my @texts = map { Texts($_) } @homes;
die "check-spelling: no texts in @homes\n" unless @texts;

# One line per text in hunspell's pipe mode ("^" keeps a line from being read
# as a command); its answer for each line ends with an empty line.
my $input = join '', map { '^' . Words($_->[3]) . "\n" } @texts;
open my $out, '>:raw', $inputFile or die "check-spelling: $inputFile: $!\n";
print $out Encoded($input);
close $out;
open my $hunspell, '-|', "hunspell -d pl_PL -i UTF-8 -a < '$inputFile'" or die "check-spelling: hunspell: $!\n";
my @answer = <$hunspell>;
close $hunspell;
my $status = $?;
die "check-spelling: hunspell with the dictionary pl_PL failed (hunspell-pl installed?)\n" if $status != 0 || !@answer;
shift @answer;  # the version line

my $failures = 0;
my $index = 0;
my @unknown;
for my $answerLine (map { Decoded($_, 'the answer of hunspell') } @answer) {
  chomp $answerLine;
  if ($answerLine eq '') {
    die "check-spelling: hunspell answered more lines than it was given\n" if $index >= @texts;
    if (@unknown) {
      my ($file, $line, $written) = @{$texts[$index]};
      print STDERR Encoded("check-spelling: $file:$line: \"$written\": unknown words: @unknown\n");
      $failures++;
    }
    @unknown = ();
    $index++;
  } elsif ($answerLine =~ /^[&#] (\S+)/) {
    my $word = $1;
    push @unknown, $word unless $allowed{$word} || $allowed{lcfirst $word};
  }
}
die "check-spelling: hunspell answered for $index of " . scalar(@texts) . " texts\n" if $index != @texts;
if ($failures) {
  print STDERR "check-spelling: $failures misspelt texts; correct them, or add a word of the system's own to $allowedFile\n";
  exit 1;
}
print STDERR "check-spelling: " . scalar(@texts) . " texts of " . scalar(@homes) . " homes spelt right\n";
PERL
)
input=$(mktemp)
trap 'rm -f "$input"' EXIT
perl -e "$program" -- "$allowed" "$input" "${homes[@]}"
